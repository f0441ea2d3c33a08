#pragma once

// Shared by the report page and PDF export tests: the fonts the program
// runs with, photos made to measure, and a look inside written PDF files.

#include "uikit/korean_font.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

inline void use_program_fonts()
{
    install_korean_font_substitution();
    QApplication::setFont(QFont(QStringLiteral("Malgun Gothic"), 10));
}

inline QByteArray png_bytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A photo with a horizontal blue-to-white gradient: no yellow anywhere, so
// the emoji can be told apart from it.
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

inline int pdf_page_count(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    int count = 0;
    auto it = page.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// What pdfinfo reports for a field, such as "Title" or "Creator".
inline QString pdf_info(const QString& path, const QString& field)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    if (!process.waitForFinished(30000))
        return {};
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

// The text of a PDF file, or of one of its pages (from 1), as pdftotext
// (poppler-utils) extracts it.
inline QString pdf_text(const QString& path, int page = 0)
{
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), args);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}
