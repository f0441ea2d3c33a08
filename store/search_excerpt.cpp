#include "store/search_excerpt.h"

#include "store/moods.h"

#include <algorithm>

namespace {

// Letters of note text shown before the first match, and in all.
constexpr int EXCERPT_LEAD = 16;
constexpr int EXCERPT_LENGTH = 72;

} // namespace

QString searchable_moods(const QString& low, const QString& high)
{
    QStringList words = split_moods(low) + split_moods(high);
    words.removeAll(QString());
    return words.join(QStringLiteral(", "));
}

QList<MatchRange> occurrences(const QString& text, const QStringList& words)
{
    QList<MatchRange> found;
    for (const QString& word : words) {
        for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word, at + 1, Qt::CaseInsensitive))
            found.append({int(at), int(word.size())});
    }
    std::sort(found.begin(), found.end(), [](const MatchRange& a, const MatchRange& b) {
        return a.start < b.start || (a.start == b.start && a.length > b.length);
    });
    // Overlapping matches become one mark.
    QList<MatchRange> merged;
    for (const MatchRange& r : found) {
        if (!merged.isEmpty() && r.start <= merged.last().start + merged.last().length) {
            MatchRange& last = merged.last();
            last.length = std::max(last.start + last.length, r.start + r.length) - last.start;
        } else {
            merged.append(r);
        }
    }
    return merged;
}

// One line of text around the first match: line breaks and other control
// characters become spaces (one for one, so positions stay), and a cut
// never splits a letter that takes two QChars.
void excerpt_around(const QString& text, const QStringList& words, SearchResult& result)
{
    QString line = text;
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    const QList<MatchRange> all = occurrences(line, words);
    qsizetype start = all.isEmpty() ? 0 : std::max<qsizetype>(0, all.first().start - EXCERPT_LEAD);
    if (start > 0 && line.at(start).isLowSurrogate())
        --start;
    qsizetype end = std::min<qsizetype>(line.size(), start + EXCERPT_LENGTH);
    if (end < line.size() && end > 0 && line.at(end - 1).isHighSurrogate())
        --end;
    const QString lead = start > 0 ? QStringLiteral("…") : QString();
    result.excerpt = lead + line.mid(start, end - start) + (end < line.size() ? QStringLiteral("…") : QString());
    for (const MatchRange& r : all) {
        const qsizetype from = std::max<qsizetype>(r.start, start);
        const qsizetype to = std::min<qsizetype>(r.start + r.length, end);
        if (from < to)
            result.marks.append({int(from - start + lead.size()), int(to - from)});
    }
}
