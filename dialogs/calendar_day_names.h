#pragma once

// What a screen reader hears on the calendar's grid of days. The calendar's
// own cells speak only the day number, so moving through the month by
// keyboard says "10", "11", ... with no month, weekday or sign of a note.
// Once installed, the grid of every MarkedCalendar names each day cell by its
// full date and, on a day with a note, "기록 있음", as the pink circle shows.
void install_calendar_day_names();
