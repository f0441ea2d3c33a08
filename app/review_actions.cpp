// The main window's ways of looking back: calendar, statistics, guide, about.
#include "doran_diary_app.h"

void DoranDiaryApp::open_calendar_popup()
{
}

void DoranDiaryApp::show_statistics()
{
}

void DoranDiaryApp::show_help_guide()
{
}

void DoranDiaryApp::show_about()
{
}
