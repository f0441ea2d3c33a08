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
    // Byte sequences that are not valid UTF-8 turn into text with U+FFFD in
    // it, and so may turn into the same text as another word: such words are
    // one word then, counted where it was first met. Any other text comes
    // from one byte sequence only.
    QHash<QString, qsizetype> replaced;
    for (const auto& [bytes, count] : entries_) {
        const QString word = QString::fromUtf8(bytes);
        if (word.contains(QChar::ReplacementCharacter)) {
            const auto it = replaced.constFind(word);
            if (it != replaced.cend()) {
                counts[*it].second += count;
                continue;
            }
            replaced.insert(word, counts.size());
        }
        counts.append({word, count});
    }
    return counts;
}
