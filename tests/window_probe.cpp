// Opens the main window on one diary as the program does, shows it, and
// reports what its first text box holds and the process's peak memory, so
// that a test can hold showing a note to its bound.
#include "app/doran_diary_app.h"
#include "app/start_up.h"
#include "support/peak_memory.h"

#include <QApplication>
#include <QTextEdit>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    prepare_application(app);
    const long before = peak_kb();
    std::unique_ptr<DoranDiaryApp> window = open_main_window(QString::fromLocal8Bit(argv[1]));
    if (!window)
        return 1;
    window->show();
    QCoreApplication::processEvents();
    window->grab();
    const auto* editor = window->findChild<QTextEdit*>(QStringLiteral("emotion_text"));
    std::printf("shown %lld\n", static_cast<long long>(editor->toPlainText().size()));
    std::printf("peak %ld %ld\n", before, peak_kb());
    return 0;
}
