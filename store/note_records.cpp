#include "store/note_records.h"

namespace {

QString text_at(const QVariantList& values, StoredColumn column)
{
    const int pos = int(column);
    return pos < values.size() ? values.at(pos).toString() : QString();
}

} // namespace

NoteData note_from_stored(const QVariantList& values)
{
    NoteData note;
    note.stored_date = text_at(values, StoredColumn::Date);
    note.date = QDate::fromString(note.stored_date, QStringLiteral("yyyy-MM-dd"));
    note.observer = text_at(values, StoredColumn::Observer);
    note.emotion = text_at(values, StoredColumn::Emotion);
    note.growth = text_at(values, StoredColumn::Growth);
    note.learning = text_at(values, StoredColumn::Learning);
    note.mood_low = split_moods(text_at(values, StoredColumn::MoodLow));
    note.mood_high = split_moods(text_at(values, StoredColumn::MoodHigh));
    const int photo_at = int(StoredColumn::Photo);
    if (values.size() > photo_at && !values.at(photo_at).isNull()) {
        const QVariant& photo = values.at(photo_at);
        note.photo_data = photo.typeId() == QMetaType::QByteArray ? photo.toByteArray()
                                                                 : photo.toString().toUtf8();
    }
    return note;
}

QString stored_date_text(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
