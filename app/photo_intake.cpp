// The photo operations of the main window: choosing, reducing and removing.
#include "app/doran_diary_app.h"

#include "app/photo_drop_label.h"
#include "photo/photo_processing.h"
#include "uikit/prompts.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

// A left click opens the file dialog, and the chosen file is read before the thumbnail and
// current_photo_bytes are replaced together; the context menu clears both.
void DoranDiaryApp::select_photo_click(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        select_photo();
}

void DoranDiaryApp::select_photo()
{
    const QString fname = Prompts::current().open_file_name(
        this, QStringLiteral("사진 선택"), QString(), photo_file_dialog_filter());
    if (!fname.isEmpty())
        process_photo_file(fname);
}

void DoranDiaryApp::process_photo_file(const QString& fname)
{
    const PhotoReading photo = read_photo(fname);
    // A refused file leaves the previous thumbnail and bytes in place, since neither is touched
    // before this check.
    if (!photo) {
        ask::warning(this, QStringLiteral("오류"), photo.refusal());
        return;
    }
    show_thumbnail(photo->image);
    current_photo_bytes = photo->png_bytes;
}

void DoranDiaryApp::show_photo_context_menu(const QPoint& pos)
{
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("사진 삭제"));
    // The position is relative to photo_label, so it is mapped to the screen; any result but the
    // remove action changes nothing.
    if (Prompts::current().exec_menu(menu, photo_label->mapToGlobal(pos)) == remove) {
        current_photo_bytes.reset();
        show_photo_placeholder();
    }
}
