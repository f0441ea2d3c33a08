/*
 * Turns a row's values into a note and a note's date back into text. note_from_stored picks each
 * value by its StoredColumn place, sending the date through date_from_stored and the moods through
 * split_moods; no state is kept between calls.
 */
#include "store/note_records.h"

namespace {

QString text_at(const QVariantList& values, StoredColumn column)
{
    const int pos = int(column);
    return pos < values.size() ? values.at(pos).toString() : QString();
}

} // namespace

QDate date_from_stored(const QString& text)
{
    // A date pattern is read through the locale's machinery: ten times the
    // cost of the whole query for a decade of calendar marks.
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return {};
    // Year, month and day sit at fixed offsets: "2026-01-05" gives 2026, 1 and 5.
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (int i = starts[part]; i < starts[part] + lengths[part]; ++i) {
            const char16_t c = text.at(i).unicode();
            // ASCII digits only, since subtracting '0' from another script's digit would give a
            // wrong number.
            if (c < u'0' || c > u'9')
                return {};
            parts[part] = parts[part] * 10 + (c - u'0');
        }
    }
    // QDate itself rejects impossible days such as 2026-02-30, so callers test isValid().
    return QDate(parts[0], parts[1], parts[2]);
}

NoteData note_from_stored(const QVariantList& values)
{
    NoteData note;
    note.stored_date = text_at(values, StoredColumn::Date);
    note.date = date_from_stored(note.stored_date);
    note.observer = text_at(values, StoredColumn::Observer);
    note.emotion = text_at(values, StoredColumn::Emotion);
    note.growth = text_at(values, StoredColumn::Growth);
    note.learning = text_at(values, StoredColumn::Learning);
    note.mood_low = split_moods(text_at(values, StoredColumn::MoodLow));
    note.mood_high = split_moods(text_at(values, StoredColumn::MoodHigh));
    const int photo_at = int(StoredColumn::Photo);
    // NULL leaves photo_data unset, which differs from an empty array.
    if (values.size() > photo_at && !values.at(photo_at).isNull()) {
        const QVariant& photo = values.at(photo_at);
        note.photo_data = photo.typeId() == QMetaType::QByteArray ? photo.toByteArray()
                                                                 : photo.toString().toUtf8();
    }
    return note;
}

QString stored_date_text(const QDate& date)
{
    // An invalid date gives an empty string.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
