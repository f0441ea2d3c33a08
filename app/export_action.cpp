// The main window's PDF export of a period's notes.
#include "doran_diary_app.h"

void DoranDiaryApp::export_pdf()
{
}
