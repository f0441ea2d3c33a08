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
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
            return entry.first.size() == size && std::memcmp(entry.first.constData(), at, size_t(size)) == 0;
        });
        if (it == entries_.end())
            entries_.append({QByteArray(at, size), 1});
        else
            ++it->second;
        if (!comma)
            break;
        at = comma + 1;
    }
}

MoodCounts MoodTally::counts() const
{
    MoodCounts counts;
    counts.reserve(entries_.size());
    for (const auto& [bytes, count] : entries_) {
        // Byte sequences that are not valid UTF-8 may turn into the same text;
        // they are one word then, counted where it was first met.
        const QString word = QString::fromUtf8(bytes);
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == word; });
        if (it == counts.end())
            counts.append({word, count});
        else
            it->second += count;
    }
    return counts;
}
