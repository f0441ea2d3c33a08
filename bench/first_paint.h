#pragma once

// How a started program tells the start benchmark that its window is up:
// shared by the program's own start and the minimal window, which links
// nothing but Qt Widgets, so it stays in this header.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

inline const char* const FIRST_PAINT_LINE = "painted";

// Says so on standard output once the window has painted and the events
// that painting left behind are handled (the window is then idle), and ends
// the program.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget* window)
        : window_(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == window_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::fprintf(stdout, "%s\n", FIRST_PAINT_LINE);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget* window_;
    bool seen_ = false;
};
