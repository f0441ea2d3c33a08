#include "app/start_up.h"

#include "app/doran_diary_app.h"
#include "uikit/prompts.h"

#include <QFileInfo>

std::unique_ptr<DoranDiaryApp> open_main_window(const QString& db_path, std::FILE* diagnostics)
{
    try {
        return std::make_unique<DoranDiaryApp>(db_path);
    } catch (const StoreError& e) {
        // The full path, since "the program's folder" is only the working
        // directory and may not be where the user thinks.
        const QString text = QStringLiteral("도란일기 데이터베이스를 열 수 없습니다: %1\n(%2)")
                                 .arg(e.message(), QFileInfo(db_path).absoluteFilePath());
        std::fprintf(diagnostics, "%s\n", text.toUtf8().constData());
        std::fflush(diagnostics);
        ask::critical(nullptr, QStringLiteral("오류"), text);
        return nullptr;
    }
}
