#include "uikit/korean_font.h"

#include <QFont>
#include <QFontDatabase>
#include <QSet>
#include <QStringList>

namespace {

// The installed families, each once, without the "[foundry]" that a family
// made by two foundries carries; compared without case, as fonts match.
QSet<QString> installed_families()
{
    QSet<QString> names;
    for (const QString& entry : QFontDatabase::families()) {
        const qsizetype foundry = entry.indexOf(QLatin1String(" ["));
        names.insert((foundry < 0 ? entry : entry.left(foundry)).toCaseFolded());
    }
    return names;
}

} // namespace

void install_korean_font_substitution()
{
    // One listing of the installed fonts answers every question below: asking
    // for each family by name costs a font configuration look-up apiece, a
    // tenth of the program's start.
    const QSet<QString> installed_names = installed_families();
    const auto has = [&](const QString& family) { return installed_names.contains(family.toCaseFolded()); };

    // A Korean session lists a family by its Korean name where the font has
    // one ("나눔고딕" for NanumGothic), any other by its English name: either
    // name counts, or the choice, and with it the look of every window and
    // page, would change with the session's language.
    const auto installed_name = [&](const QStringList& names) {
        for (const QString& name : names) {
            if (has(name))
                return name;
        }
        return QString();
    };
    const QString wanted = QStringLiteral("Malgun Gothic");
    if (!installed_name({wanted, QStringLiteral("맑은 고딕")}).isEmpty())
        return;
    const QList<QStringList> candidates = {
        {QStringLiteral("NanumGothic"), QStringLiteral("나눔고딕")},
        {QStringLiteral("Noto Sans CJK KR")},
        {QStringLiteral("Noto Sans KR")},
        {QStringLiteral("NanumBarunGothic"), QStringLiteral("나눔바른고딕")},
        {QStringLiteral("Apple SD Gothic Neo"), QStringLiteral("Apple SD 산돌고딕 Neo")},
    };
    QStringList installed;
    for (const QStringList& names : candidates) {
        const QString name = installed_name(names);
        if (!name.isEmpty())
            installed << name;
    }
    // Emoji are taken from the colour emoji font before the generic fallback,
    // which would otherwise pick monochrome look-alikes from other fonts.
    const QString emoji = QStringLiteral("Noto Color Emoji");
    if (has(emoji))
        installed << emoji;
    if (!installed.isEmpty())
        QFont::insertSubstitutions(wanted, installed);
}
