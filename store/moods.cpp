#include "store/moods.h"

#include <algorithm>
#include <cstring>

QStringList split_moods(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    return stored.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

QString join_moods(const QStringList& words)
{
    return words.join(QLatin1Char(','));
}

void count_moods(MoodCounts& counts, const QString& stored)
{
    if (stored.isEmpty())
        return;
    for (const QStringView word : QStringView(stored).tokenize(QLatin1Char(','))) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& entry) { return entry.first == word; });
        if (it == counts.end())
            counts.append({word.toString(), 1});
        else
            ++it->second;
    }
}

void MoodTally::add(QByteArrayView stored)
{
    if (stored.isEmpty())
        return;
    const char* at = stored.data();
    const char* const end = at + stored.size();
    while (true) {
        const auto* comma = static_cast<const char*>(std::memchr(at, ',', size_t(end - at)));
        const char* const word_end = comma ? comma : end;
        const qsizetype size = word_end - at;
        // Looked up without copying the word; only a new word is copied.
        const auto it = index_.constFind(QByteArray::fromRawData(at, size));
        if (it == index_.cend()) {
            const QByteArray word(at, size);
            index_.insert(word, entries_.size());
            entries_.append({word, 1});
        } else {
            ++entries_[*it].second;
        }
        if (!comma)
            break;
        at = comma + 1;
    }
}

MoodCounts MoodTally::counts() const
{
    MoodCounts counts;
    counts.reserve(entries_.size());
    QHash<QString, qsizetype> index;
    index.reserve(entries_.size());
    for (const auto& [bytes, count] : entries_) {
        // Byte sequences that are not valid UTF-8 may turn into the same text;
        // they are one word then, counted where it was first met.
        const QString word = QString::fromUtf8(bytes);
        const auto it = index.constFind(word);
        if (it == index.cend()) {
            index.insert(word, counts.size());
            counts.append({word, count});
        } else {
            counts[*it].second += count;
        }
    }
    return counts;
}
