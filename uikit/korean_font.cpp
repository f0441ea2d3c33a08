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

    const QString wanted = QStringLiteral("Malgun Gothic");
    if (has(wanted))
        return;
    const QStringList candidates = {
        QStringLiteral("NanumGothic"),       QStringLiteral("Noto Sans CJK KR"),
        QStringLiteral("Noto Sans KR"),      QStringLiteral("NanumBarunGothic"),
        QStringLiteral("Apple SD Gothic Neo"),
    };
    QStringList installed;
    for (const QString& family : candidates) {
        if (has(family))
            installed << family;
    }
    // Emoji are taken from the colour emoji font before the generic fallback,
    // which would otherwise pick monochrome look-alikes from other fonts.
    const QString emoji = QStringLiteral("Noto Color Emoji");
    if (has(emoji))
        installed << emoji;
    if (!installed.isEmpty())
        QFont::insertSubstitutions(wanted, installed);
}
