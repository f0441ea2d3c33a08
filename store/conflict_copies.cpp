// The copies sync tools leave beside a diary when both sides changed it,
// found by their names alone.
#include "store/diary_merge.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool all_digits(QStringView text, qsizetype count)
{
    if (text.size() != count)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// "2026-12-18"
bool is_day(QStringView text)
{
    return text.size() == 10 && all_digits(text.first(4), 4) && text.at(4) == u'-' && all_digits(text.mid(5, 2), 2)
           && text.at(7) == u'-' && all_digits(text.mid(8, 2), 2);
}

// ".sync-conflict-20261218-101010-ABCDEFG": Syncthing adds the day, the
// time and the first seven letters of the device that lost.
bool is_syncthing(QStringView middle)
{
    const QLatin1StringView mark(".sync-conflict-");
    if (!middle.startsWith(mark))
        return false;
    const QStringView rest = middle.mid(mark.size());
    if (rest.size() != 8 + 1 + 6 + 1 + 7 || !all_digits(rest.first(8), 8) || rest.at(8) != u'-'
        || !all_digits(rest.mid(9, 6), 6) || rest.at(15) != u'-')
        return false;
    for (QChar c : rest.mid(16)) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// " (conflicted copy 2026-12-18 101010)", or with the user's name before
// the day, as newer Nextcloud clients write it.
bool is_nextcloud(QStringView middle)
{
    const QLatin1StringView mark(" (conflicted copy ");
    if (!middle.startsWith(mark) || !middle.endsWith(u')'))
        return false;
    const QStringView inside = middle.mid(mark.size(), middle.size() - mark.size() - 1);
    if (inside.size() < 17)
        return false;
    const QStringView stamp = inside.last(17);
    if (!is_day(stamp.first(10)) || stamp.at(10) != u' ' || !all_digits(stamp.last(6), 6))
        return false;
    const QStringView before = inside.first(inside.size() - 17);
    return before.isEmpty() || (before.size() > 1 && before.endsWith(u' '));
}

// " (Name's conflicted copy 2026-12-18)", and " (Name's conflicted copy
// 2026-12-18 (1))" for the second one of a day.
bool is_dropbox(QStringView middle)
{
    if (!middle.startsWith(QLatin1StringView(" (")) || !middle.endsWith(u')'))
        return false;
    QStringView inside = middle.mid(2, middle.size() - 3);
    if (inside.endsWith(u')')) {
        const qsizetype open = inside.lastIndexOf(QLatin1StringView(" ("));
        if (open < 0)
            return false;
        const QStringView number = inside.mid(open + 2, inside.size() - open - 3);
        if (number.isEmpty() || !all_digits(number, number.size()))
            return false;
        inside = inside.first(open);
    }
    if (inside.size() < 10 || !is_day(inside.last(10)))
        return false;
    const QStringView before = inside.first(inside.size() - 10);
    for (const QStringView mark : {QStringView(u"'s conflicted copy "), QStringView(u"\u2019s conflicted copy ")}) {
        if (before.endsWith(mark) && before.size() > mark.size())
            return true;
    }
    return false;
}

// " (1)": Google Drive's second file of one name.
bool is_numbered(QStringView middle)
{
    if (!middle.startsWith(QLatin1StringView(" (")) || !middle.endsWith(u')'))
        return false;
    const QStringView number = middle.mid(2, middle.size() - 3);
    return !number.isEmpty() && number.size() <= 4 && number.at(0) != u'0' && all_digits(number, number.size());
}

// "-PCNAME": OneDrive keeps both versions and gives the other one the
// name of the computer, which is at most 15 letters, digits and hyphens,
// not digits alone.
bool is_computer_named(QStringView middle)
{
    if (!middle.startsWith(u'-'))
        return false;
    const QStringView name = middle.mid(1);
    if (name.isEmpty() || name.size() > 15 || name.startsWith(u'-') || name.endsWith(u'-'))
        return false;
    bool letter = false;
    for (QChar c : name) {
        const bool is_letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        letter = letter || is_letter;
        if (!is_letter && !(c >= u'0' && c <= u'9') && c != u'-')
            return false;
    }
    return letter;
}

} // namespace

QStringList find_conflict_copies(const QString& diary_path)
{
    const QFileInfo diary(diary_path);
    const QString name = diary.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.first(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    QStringList found;
    // Every name in the folder, hidden ones too, compared as text: nothing
    // in the diary's name is taken as a pattern.
    for (const QFileInfo& file : QDir(diary.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString candidate = file.fileName();
        if (candidate == name || candidate.size() <= base.size() + suffix.size() || !candidate.startsWith(base)
            || !candidate.endsWith(suffix))
            continue;
        const QStringView middle = QStringView(candidate).mid(base.size(), candidate.size() - base.size() - suffix.size());
        if (is_syncthing(middle) || is_nextcloud(middle) || is_dropbox(middle) || is_numbered(middle)
            || is_computer_named(middle))
            found.append(file.absoluteFilePath());
    }
    return found;
}

