// The start benchmark's floor: the least a Qt Widgets program shows, a window
// of the main window's size with a line of text, in a program of its own
// that links nothing else. Says "painted" on standard output and ends once
// the window has painted and is idle.
#include "first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("도란일기")));
    window.resize(950, 950);
    FirstPaint watch(&window);
    app.installEventFilter(&watch);
    window.show();
    return app.exec();
}
