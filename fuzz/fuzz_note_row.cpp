// Turns arbitrary bytes into the stored values of a note, as another tool
// might have left them (any types, any length, any text), and converts them
// the way the window and the report do. Besides crashes it checks what must always hold.
#include "store/note_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size)
    {
    }
    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
    QByteArray take(size_t n)
    {
        n = std::min(n, size_ - std::min(pos_, size_));
        QByteArray out(reinterpret_cast<const char*>(data_ + pos_), qsizetype(n));
        pos_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

QVariant next_value(Bytes& in)
{
    switch (in.byte() % 6) {
    case 0:
        return QVariant();
    case 1: {
        qint64 v = 0;
        const QByteArray b = in.take(8);
        std::memcpy(&v, b.constData(), size_t(b.size()));
        return QVariant(v);
    }
    case 2: {
        double v = 0;
        const QByteArray b = in.take(8);
        std::memcpy(&v, b.constData(), size_t(b.size()));
        return QVariant(v);
    }
    case 3:
        return QVariant(QString::fromUtf8(in.take(in.byte())));
    case 4:
        return QVariant(in.take(in.byte() * 4));
    default: {
        // Raw UTF-16, lone surrogates included.
        const QByteArray b = in.take(size_t(in.byte()) * 2);
        return QVariant(QString(reinterpret_cast<const QChar*>(b.constData()), b.size() / 2));
    }
    }
}

void require(bool ok)
{
    if (!ok)
        std::abort();
}

QString text_at(const QVariantList& values, StoredColumn column)
{
    return int(column) < values.size() ? values.at(int(column)).toString() : QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    QVariantList values;
    while (!in.empty() && values.size() < int(StoredColumn::Count) + 4)
        values.append(next_value(in));

    const NoteData note = note_from_stored(values);
    const QString low = text_at(values, StoredColumn::MoodLow);
    require(note.mood_low == split_moods(low));
    require(join_moods(note.mood_low) == low);
    const int photo_at = int(StoredColumn::Photo);
    require(note.photo_data.has_value() == (values.size() > photo_at && !values.at(photo_at).isNull()));
    require(note.stored_date == text_at(values, StoredColumn::Date));
    // A day only when the text is exactly one, so that saving it again
    // writes the same text.
    require(!note.date.isValid() || stored_date_text(note.date) == note.stored_date);
    if (values.isEmpty())
        require(note.stored_date.isEmpty() && note.observer.isEmpty() && !note.photo_data);

    MoodCounts counts;
    count_moods(counts, low);
    count_moods(counts, text_at(values, StoredColumn::MoodHigh));
    int total = 0;
    for (const auto& entry : counts)
        total += entry.second;
    require(total == int(note.mood_low.size() + note.mood_high.size()));
    return 0;
}
