#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// Opens a file or a folder with what the desktop itself uses for it: its PDF
// viewer, its file manager. False when nothing would take it.
bool open_on_desktop(const QUrl& url);

// Tests put their own opener in the desktop's place, so that nothing is
// started; null gives the desktop's back.
void set_desktop_opener(std::function<bool(const QUrl&)> opener);

// After a file was written: says `text` in a "완료" box that offers "열기"
// (the file itself, when `offer_file`) and "폴더 열기" (the folder holding
// it) besides "확인", and opens what was chosen; when the desktop has nothing
// to open it with, says so.
void tell_file_written(QWidget* parent, const QString& text, const QString& path, bool offer_file);
