/*
 * Paints an invented landscape and then degrades it to resemble a camera picture.
 * render_sample_photo passes one random generator through the whole job: paint_scene picks a
 * palette and layers shapes with QPainter, then add_light_and_grain rewrites the pixels row by
 * row. Since the steps share the generator, a change in how many values one step draws alters
 * everything that follows it.
 */
#include "tools/sample_diary/sample_photo.h"

#include "tools/sample_diary/sample_random.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Palette
{
    QColor sky_top, sky_bottom, ground_top, ground_bottom, accent;
};

// Daylight, sunset, overcast, indoor and evening scenes.
const Palette PALETTES[] = {
    {QColor(96, 150, 220), QColor(200, 225, 245), QColor(110, 160, 80), QColor(60, 110, 50), QColor(250, 210, 60)},
    {QColor(70, 60, 130), QColor(250, 160, 110), QColor(120, 90, 70), QColor(60, 45, 40), QColor(255, 140, 60)},
    {QColor(150, 155, 165), QColor(205, 208, 212), QColor(140, 135, 120), QColor(90, 88, 80), QColor(190, 80, 80)},
    {QColor(235, 220, 195), QColor(215, 195, 165), QColor(170, 120, 80), QColor(120, 80, 50), QColor(90, 150, 200)},
    {QColor(25, 35, 70), QColor(80, 90, 140), QColor(50, 60, 55), QColor(20, 25, 25), QColor(255, 230, 150)},
};

// Shifts each colour channel by its own random offset and keeps alpha. Clamping holds the result
// in range: 250 shifted by 20 becomes 255.
QColor jitter(SampleRandom& rng, const QColor& c, int amount)
{
    auto ch = [&](int v) { return std::clamp(v + rng.between(-amount, amount), 0, 255); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()), c.alpha());
}

// Any hue may come up, but the lower limits on saturation and value keep out greys and
// near-blacks.
QColor random_colour(SampleRandom& rng, int alpha = 255)
{
    return QColor::fromHsv(rng.below(360), rng.between(60, 220), rng.between(90, 250), alpha);
}

// Paints from back to front, so later shapes cover earlier ones. The painter must arrive with no
// pen, or the filled shapes would get outlines.
void paint_scene(QPainter& p, SampleRandom& rng, const QSize& size)
{
    const double w = size.width();
    const double h = size.height();
    const Palette& pal = PALETTES[rng.below(int(std::size(PALETTES)))];
    // Lies between 38% and 68% of the height, which is about 292 to 522 pixels down in a picture
    // 768 high.
    const double horizon = h * (0.38 + 0.3 * rng.unit());

    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, jitter(rng, pal.sky_top, 20));
    sky.setColorAt(1, jitter(rng, pal.sky_bottom, 20));
    // The extra pixel overlaps the ground, so a fractional horizon leaves no black seam.
    p.fillRect(QRectF(0, 0, w, horizon + 1), sky);

    // The sun or a lamp: a wide soft glow.
    {
        const QPointF c(w * rng.unit(), horizon * (0.1 + 0.6 * rng.unit()));
        QRadialGradient glow(c, w * (0.08 + 0.15 * rng.unit()));
        glow.setColorAt(0, QColor(pal.accent.red(), pal.accent.green(), pal.accent.blue(), 230));
        // Beyond its radius the gradient repeats this transparent stop, so filling the whole
        // picture adds nothing outside the glow.
        glow.setColorAt(1, QColor(pal.accent.red(), pal.accent.green(), pal.accent.blue(), 0));
        p.fillRect(QRectF(0, 0, w, h), glow);
    }

    // Hills on the horizon.
    for (int layer = 0; layer < 2; ++layer) {
        QPolygonF hill;
        // The outline starts and ends just below the horizon, where the ground painted afterwards
        // hides its base.
        hill << QPointF(0, horizon + 2);
        const int peaks = rng.between(3, 7);
        // Peaks rise 4% to 20% of the height in the first layer and half that in the second, so
        // the nearer hills leave the farther ones visible.
        for (int i = 0; i <= peaks; ++i)
            hill << QPointF(w * i / peaks, horizon - h * (0.04 + 0.16 * rng.unit()) / (layer + 1));
        hill << QPointF(w, horizon + 2);
        QLinearGradient shade(0, horizon - h * 0.2, 0, horizon);
        shade.setColorAt(0, jitter(rng, pal.ground_top.darker(120 + 30 * layer), 25));
        shade.setColorAt(1, jitter(rng, pal.ground_bottom, 25));
        p.setBrush(shade);
        p.drawPolygon(hill);
    }

    QLinearGradient ground(0, horizon, 0, h);
    ground.setColorAt(0, jitter(rng, pal.ground_top, 20));
    ground.setColorAt(1, jitter(rng, pal.ground_bottom, 20));
    p.fillRect(QRectF(0, horizon, w, h - horizon), ground);

    // Buildings with lit windows.
    const int buildings = rng.between(0, 5);
    for (int i = 0; i < buildings; ++i) {
        const double bw = w * (0.05 + 0.1 * rng.unit());
        const double bh = h * (0.1 + 0.3 * rng.unit());
        // The body reaches slightly below the horizon, so the building stands on the ground
        // instead of ending at its edge.
        const QRectF body(w * rng.unit(), horizon - bh, bw, bh + h * 0.02);
        p.setBrush(jitter(rng, QColor(170, 160, 150), 50));
        p.drawRect(body);
        p.setBrush(jitter(rng, pal.accent.lighter(120), 30));
        // Splits the width into seven columns with windows in the second, fourth and sixth, so a
        // row has up to three windows with wall around each.
        const double win = bw / 7;
        for (double y = body.top() + win; y < body.bottom() - 2 * win; y += 2 * win)
            for (double x = body.left() + win; x < body.right() - win; x += 2 * win)
                if (rng.chance(0.6))
                    p.drawRect(QRectF(x, y, win, win));
    }

    // Trees.
    const int trees = rng.between(1, 8);
    for (int i = 0; i < trees; ++i) {
        const double x = w * rng.unit();
        const double base = horizon + (h - horizon) * 0.3 * rng.unit();
        const double th = h * (0.12 + 0.2 * rng.unit());
        p.setBrush(QColor(90, 60, 40));
        // The trunk is half the tree's height, while the crown spans from 0.3 to 1.1 of it, so the
        // crown painted next covers the trunk's top.
        p.drawRect(QRectF(x - w * 0.006, base - th * 0.5, w * 0.012, th * 0.5));
        QRadialGradient crown(QPointF(x - th * 0.1, base - th * 0.8), th * 0.45);
        const QColor leaf = jitter(rng, QColor(60, 130, 60), 40);
        crown.setColorAt(0, leaf.lighter(130));
        crown.setColorAt(1, leaf.darker(140));
        p.setBrush(crown);
        p.drawEllipse(QPointF(x, base - th * 0.7), th * 0.35, th * 0.4);
    }

    // Round things up close: people, balls, flowers, out of focus.
    const int things = rng.between(3, 9);
    for (int i = 0; i < things; ++i) {
        const QPointF c(w * rng.unit(), horizon + (h - horizon) * rng.unit());
        const double r = w * (0.02 + 0.1 * rng.unit());
        const QColor colour = random_colour(rng);
        // Moving the gradient's centre up and to the left of the shape makes it look round and lit
        // from that side.
        QRadialGradient blob(c - QPointF(r * 0.3, r * 0.3), r * 1.3);
        blob.setColorAt(0, colour.lighter(140));
        blob.setColorAt(0.7, colour);
        blob.setColorAt(1, colour.darker(160));
        p.setBrush(blob);
        p.drawEllipse(c, r, r * (0.7 + 0.6 * rng.unit()));
    }

    // A few curved strokes: paths, fences, ribbons.
    const int strokes = rng.between(1, 4);
    for (int i = 0; i < strokes; ++i) {
        QPainterPath path(QPointF(0, horizon + (h - horizon) * rng.unit()));
        // The control points may lie at any height, so a stroke can swing through the sky although
        // both ends are on the ground.
        path.cubicTo(QPointF(w * 0.3, h * rng.unit()), QPointF(w * 0.7, h * rng.unit()),
                     QPointF(w, horizon + (h - horizon) * rng.unit()));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(random_colour(rng, 200), w * (0.003 + 0.01 * rng.unit())));
        p.drawPath(path);
        // Restores the state the filled shapes rely on.
        p.setPen(Qt::NoPen);
    }
}

// Uneven light over the whole picture (a coarse grid of random gains,
// bilinearly smoothed), a vignette, and grain in clumps of 2 × 2 pixels, as
// sensor noise looks once a camera picture is reduced.
void add_light_and_grain(QImage& img, SampleRandom& rng, int grain)
{
    const int w = img.width();
    const int h = img.height();
    constexpr int GX = 12;
    constexpr int GY = 9;
    // Gains sit on the corners of a 12 by 9 grid of cells, hence one more in each direction, so
    // the ix + 1 and iy + 1 lookups below stay inside the array.
    double gains[GY + 1][GX + 1];
    for (auto& row : gains)
        for (double& g : row)
            g = 0.9 + 0.2 * rng.unit();

    // Setting the lowest bit rules out zero, a state that xorshift can never leave.
    quint64 noise = rng.next() | 1;
    // The extra entry covers odd widths: 5 pixels need indices 0 to 2.
    std::vector<int> clumps(size_t(w / 2 + 1));
    for (int y = 0; y < h; ++y) {
        // Drawing new values on even rows only makes two rows share them; with x / 2 below, that
        // forms the square clumps.
        if (y % 2 == 0) {
            for (int& c : clumps) {
                // xorshift64: cheap enough for tens of millions of pixels.
                noise ^= noise << 13;
                noise ^= noise >> 7;
                noise ^= noise << 17;
                // Maps the noise to -grain..grain: for grain 2 the remainder is 0 to 4 and the
                // result -2 to 2.
                c = int(noise % quint64(2 * grain + 1)) - grain;
            }
        }
        const double gy = double(y) * GY / h;
        const int iy = std::min(int(gy), GY - 1);
        const double fy = gy - iy;
        const double vy = 2.0 * y / h - 1.0;
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double gx = double(x) * GX / w;
            const int ix = std::min(int(gx), GX - 1);
            const double fx = gx - ix;
            const double light = (gains[iy][ix] * (1 - fx) + gains[iy][ix + 1] * fx) * (1 - fy)
                                 + (gains[iy + 1][ix] * (1 - fx) + gains[iy + 1][ix + 1] * fx) * fy;
            const double vx = 2.0 * x / w - 1.0;
            // vx and vy run from -1 at one edge to nearly 1 at the other, so the vignette factor
            // is 1 at the centre and about 0.78 in the corners.
            const double k = light * (1.0 - 0.11 * (vx * vx + vy * vy));
            const int n = clumps[size_t(x / 2)];
            const QRgb c = line[x];
            // All three channels get the same n, so grain changes brightness rather than adding
            // coloured specks. A value of 200 with k 0.9 and n -1 becomes 180 - 1 = 179.
            auto ch = [&](int v) { return std::clamp(int(v * k + 0.5) + n, 0, 255); };
            line[x] = qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
        }
    }
}

} // namespace

QImage render_sample_photo(quint64 seed, const QSize& size)
{
    SampleRandom rng(seed);
    // This format stores each pixel as a QRgb, which the direct row access in add_light_and_grain
    // depends on.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        // The enclosing block destroys the painter before the pixels are edited directly, so
        // painting has ended by then.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        paint_scene(p, rng, size);
    }
    add_light_and_grain(img, rng, rng.between(1, 2));
    return img;
}
