#pragma once

#include "report/searchable_text.h"

#include <QCache>
#include <QPaintDevice>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;

// Runs of text already examined for colour, and their pictures, kept for the
// pages of one document. A picture drawn again is stored in the file once,
// so an emoji in the same place on every page costs its bytes only once; the
// least recently used are let go. Also what is known about the fonts whose
// glyphs need drawing apart to read back as written.
class ColourTextMemory
{
public:
    ColourTextMemory();
    ~ColourTextMemory();
    ColourTextMemory(const ColourTextMemory&) = delete;
    ColourTextMemory& operator=(const ColourTextMemory&) = delete;

    struct Outcome;

private:
    friend class ColourTextDevice;
    QCache<QString, Outcome> outcomes_;
    SearchableText text_;
};

// A paint device that hands everything painted on it to a painter on the PDF,
// except text in colour. Colour emoji come from a bitmap font, which the PDF
// writer embeds without its pictures (they print blank), and embedding it
// leaves that font unable to draw some emoji on screen for the rest of the
// session. Such text goes to the PDF as a picture at print resolution instead;
// all other text stays text, sharp and searchable.
class ColourTextDevice : public QPaintDevice
{
public:
    // `out` is set up to take page coordinates; `scale` is print pixels per
    // page pixel.
    ColourTextDevice(QPainter& out, const QSize& page_size, qreal scale, ColourTextMemory& memory);
    ~ColourTextDevice() override;
    ColourTextDevice(const ColourTextDevice&) = delete;
    ColourTextDevice& operator=(const ColourTextDevice&) = delete;

    QPaintEngine* paintEngine() const override;

    // The print device behind `painter`, if it paints onto one: widgets that
    // keep more detail than they show (a photo) draw it for print from there.
    static const ColourTextDevice* behind(QPainter& painter);
    qreal print_scale() const { return scale_; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;

    std::unique_ptr<Engine> engine_;
    QSize page_size_;
    qreal scale_;
};
