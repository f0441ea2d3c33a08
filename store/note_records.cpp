#include "store/note_records.h"

namespace {

QString text_at(const NoteRow& row, int pos)
{
    return pos < row.size() ? row.at(pos).toString() : QString();
}

} // namespace

NoteData NoteData::from_row(const NoteRow& row)
{
    NoteData note;
    note.date = text_at(row, 2);
    note.observer = text_at(row, 3);
    note.emotion = text_at(row, 4);
    note.growth = text_at(row, 5);
    note.learning = text_at(row, 6);
    note.mood_low = split_moods(text_at(row, 7));
    note.mood_high = split_moods(text_at(row, 8));
    if (row.size() > 9 && !row.at(9).isNull()) {
        const QVariant& photo = row.at(9);
        note.photo_data = photo.typeId() == QMetaType::QByteArray ? photo.toByteArray()
                                                                 : photo.toString().toUtf8();
    }
    return note;
}
