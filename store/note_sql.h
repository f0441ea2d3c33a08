#pragma once

// The one way a whole note is written: a save and a merge write the same
// columns, so that a note looks the same to every later reader whichever of
// them wrote it. Used only inside store/.
inline constexpr const char UPSERT_NOTE[] =
    "INSERT INTO notes (user_id, date, observer_name, emotion_text, growth_text, learning_text, "
    "mood_low, mood_high, photo_data) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(user_id, date) DO UPDATE SET "
    "observer_name = excluded.observer_name, "
    "emotion_text = excluded.emotion_text, "
    "growth_text = excluded.growth_text, "
    "learning_text = excluded.learning_text, "
    "mood_low = excluded.mood_low, "
    "mood_high = excluded.mood_high, "
    "photo_data = excluded.photo_data";
