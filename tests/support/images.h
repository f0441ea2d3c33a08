#pragma once

// Pictures made to measure, their encoded bytes, and the EXIF block a phone
// camera adds.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include "support/files.h"

inline QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// Left half red, right half blue: a turn or a mirror shows in the halves.
inline QImage two_colour_image(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

inline QString write_image(const QString& path, int width, int height, const char* format = "JPEG")
{
    return write_file(path, encoded(two_colour_image(width, height), format));
}

// A photo with a horizontal blue-to-white gradient: no yellow anywhere, so
// the emoji of a report page can be told apart from it.
inline QImage gradient_photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int v = 255 * x / qMax(1, width - 1);
            image.setPixel(x, y, qRgb(v / 2, v / 2 + 60, 200));
        }
    }
    return image;
}

// Photo-like: smooth colour with sensor grain of 2^grain_bits levels, which
// no lossless encoding compresses well.
inline QImage grainy_photo(int width, int height, int grain_bits = 5, quint32 seed = 12345)
{
    QImage image = gradient_photo(width, height);
    quint32 state = seed;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> (32 - grain_bits)) - (1 << (grain_bits - 1));
            line[x] = qRgb(qBound(0, qRed(line[x]) + grain, 255), qBound(0, qGreen(line[x]) + grain, 255),
                           qBound(0, qBlue(line[x]) - grain, 255));
        }
    }
    return image;
}

// A child's drawing or a screenshot: flat colours and sharp edges; a ball of
// `ball` colour, a green box and, when asked, a line of ground.
inline QImage drawing(int width, int height, const QColor& ball = QColor(255, 200, 0), bool ground = true)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 4));
    painter.setBrush(ball);
    painter.drawEllipse(QRect(width / 10, height / 10, width / 3, width / 3));
    painter.setBrush(QColor(60, 160, 60));
    painter.drawRect(QRect(width / 2, height / 2, width / 3, height / 3));
    if (ground)
        painter.drawLine(0, height - 10, width, height - 10);
    return image;
}

// The JPEG with an APP1 segment carrying only the EXIF Orientation tag right
// after its start-of-image marker, as a phone camera writes it. In code
// rather than in tests/data because the pictures it marks are made at sizes
// of up to 4000 × 3000.
inline QByteArray with_exif_orientation(const QByteArray& jpeg, int orientation)
{
    auto be16 = [](int v) {
        QByteArray b(2, '\0');
        qToBigEndian(quint16(v), b.data());
        return b;
    };
    auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    QByteArray tiff = QByteArray("MM") + be16(0x2A) + be32(8);              // big-endian, IFD0 at 8
    tiff += be16(1);                                                        // one entry
    tiff += be16(0x0112) + be16(3) + be32(1) + be16(orientation) + be16(0); // SHORT, padded
    tiff += be32(0);                                                        // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + be16(int(payload.size()) + 2) + payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

inline bool is_png(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8));
}

inline bool near(QColor actual, QColor expected, int tolerance = 40)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
        && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}
