/*
 * Gives each test its own diary folder and fake prompts, with helpers that build image files and
 * read mood buttons. Qt Test runs init before each test function and cleanup after it, and the
 * path and window helpers work only between the two, since they go through the folder that init
 * makes. The image helpers chain: pixels are drawn, encoded in memory and written to a path that
 * is handed back.
 */
#pragma once

// What the main window's tests share: a window on a diary in a temporary
// folder, and image files built on the spot.

#include "app/doran_diary_app.h"
#include "fake_prompts.h"
#include "app/photo_drop_label.h"

#include <QBuffer>
#include <QColor>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtEndian>
#include <QtTest>

#include <memory>

inline QString today_text()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Left half red, right half blue: a turn or a mirror shows in the halves.
inline QImage two_colour_image(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    // The blue part takes the odd column: at width 5, red keeps columns 0 and 1 and blue covers 2
    // to 4.
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Replaces an existing file. The file closes on return, so the bytes are flushed before the caller
// uses the path.
inline QString write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    return path;
}

inline QString write_image(const QString& path, int width, int height, const char* format = "JPEG")
{
    return write_bytes(path, encoded(two_colour_image(width, height), format));
}

inline bool is_png(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8));
}

// Compares each channel separately, limit included, which leaves room for JPEG loss: against pure
// red, (215, 40, 40) passes and (214, 0, 0) does not.
inline bool near(QColor actual, QColor expected, int tolerance = 40)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
        && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

inline QStringList checked_texts(const QList<QPushButton*>& buttons)
{
    QStringList words;
    for (const QPushButton* btn : buttons) {
        if (btn->isChecked())
            words << btn->text();
    }
    return words;
}

// Ends the test process when no text matches, so callers need no null check.
inline QPushButton* button_for(const QList<QPushButton*>& buttons, const QString& word)
{
    for (QPushButton* btn : buttons) {
        if (btn->text() == word)
            return btn;
    }
    qFatal("no mood button %s", qPrintable(word));
}

// Each test function gets a fresh diary folder and fresh prompts.
class EditorTestBase : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<QTemporaryDir> dir;
    FakePrompts* prompts = nullptr;

    QString path(const QString& name) const { return dir->filePath(name); }
    QString diary_path() const { return path(QStringLiteral("DoranDiary.db")); }

    // Every call within one test names the same file, so a second window can show what the first
    // one stored.
    std::unique_ptr<DoranDiaryApp> open_window()
    {
        return std::make_unique<DoranDiaryApp>(diary_path());
    }

    // Adds a user through the "+" button's operation, answering its question.
    static void add_user(DoranDiaryApp& window, FakePrompts& prompts, const QString& name)
    {
        // Queued first, because the call below asks its question before it returns.
        prompts.text_answers.enqueue(name);
        window.add_new_user();
    }

protected slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        prompts = FakePrompts::install();
    }
    void cleanup()
    {
        Prompts::install(nullptr);
        dir.reset();
    }
};
