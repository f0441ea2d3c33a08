#include "app_icon.h"
#include "doran_diary_app.h"
#include "korean_font.h"
#include "prompts.h"

#include <QApplication>
#include <QFont>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    install_korean_font_substitution();
    app.setFont(QFont(QStringLiteral("Malgun Gothic"), 10));
    app.setWindowIcon(doran_app_icon());
    // Ties the window to its desktop entry (packaging/), whose icon Wayland shells show.
    QGuiApplication::setDesktopFileName(QStringLiteral(DORAN_APP_ID));

    std::unique_ptr<DoranDiaryApp> window;
    try {
        window = std::make_unique<DoranDiaryApp>();
    } catch (const StoreError& e) {
        const QString text = QStringLiteral("도란일기 데이터베이스를 열 수 없습니다: %1\n(%2)")
                                 .arg(e.message(), QString::fromLatin1(DB_FILENAME));
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        ask::critical(nullptr, QStringLiteral("오류"), text);
        return 1;
    }
    window->show();
    return app.exec();
}
