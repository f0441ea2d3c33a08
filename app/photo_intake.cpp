// The photo operations of the main window: choosing, reducing and removing.
#include "app/doran_diary_app.h"

#include "app/photo_drop_label.h"
#include "app/photo_processing.h"
#include "uikit/prompts.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

void DoranDiaryApp::select_photo_click(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        select_photo();
}

void DoranDiaryApp::select_photo()
{
    const QString fname = Prompts::current().open_file_name(
        this, QStringLiteral("사진 선택"), QString(), QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)"));
    if (!fname.isEmpty())
        process_photo_file(fname);
}

void DoranDiaryApp::process_photo_file(const QString& fname)
{
    const std::optional<ProcessedPhoto> photo = read_photo(fname);
    if (!photo) {
        ask::warning(this, QStringLiteral("오류"), QStringLiteral("올바르지 않은 이미지 파일입니다."));
        return;
    }
    show_thumbnail(photo->image);
    current_photo_bytes = photo->png_bytes;
}

void DoranDiaryApp::show_photo_context_menu(const QPoint& pos)
{
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("사진 삭제"));
    if (Prompts::current().exec_menu(menu, photo_label->mapToGlobal(pos)) == remove) {
        current_photo_bytes.reset();
        show_photo_placeholder();
    }
}
