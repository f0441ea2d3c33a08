#pragma once

#include <QByteArray>
#include <QImage>
#include <QLabel>

#include <optional>

// A note's photo, decoded and fitted to the photo box, ready to show. Making
// one touches nothing shared, so any thread may make it, while another
// paints the page before it.
struct DecodedPhoto
{
    enum class State { None, Shown, Unreadable };

    State state = State::None;
    QImage image;    // as stored
    QImage fitted;   // scaled into the photo box
    QByteArray bytes;

    static DecodedPhoto from_stored(const std::optional<QByteArray>& stored);
};

// The report page's photo: the note's photo fitted into the photo box, and in
// print the photo itself, from its stored pixels at the printer's detail, in
// the same place. It alone knows where the photo sits.
class ReportPhoto : public QLabel
{
    Q_OBJECT

public:
    ReportPhoto();

    // Shows the stored PNG bytes, or says that there is no photo or that it
    // cannot be read.
    void show_photo(const std::optional<QByteArray>& stored);
    void show_photo(const DecodedPhoto& photo);

    // The shown photo at its stored size; null when none shows.
    const QImage& stored_image() const { return image_; }
    // Where the fitted photo shows, in this label's coordinates; empty when
    // none shows.
    QRect picture_rect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QByteArray bytes_;
};
