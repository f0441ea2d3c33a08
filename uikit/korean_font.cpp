#include "uikit/korean_font.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

void install_korean_font_substitution()
{
    const QString wanted = QStringLiteral("Malgun Gothic");
    if (QFontDatabase::hasFamily(wanted))
        return;
    const QStringList candidates = {
        QStringLiteral("NanumGothic"),       QStringLiteral("Noto Sans CJK KR"),
        QStringLiteral("Noto Sans KR"),      QStringLiteral("NanumBarunGothic"),
        QStringLiteral("Apple SD Gothic Neo"),
    };
    QStringList installed;
    for (const QString& family : candidates) {
        if (QFontDatabase::hasFamily(family))
            installed << family;
    }
    // Emoji are taken from the colour emoji font before the generic fallback,
    // which would otherwise pick monochrome look-alikes from other fonts.
    const QString emoji = QStringLiteral("Noto Color Emoji");
    if (QFontDatabase::hasFamily(emoji))
        installed << emoji;
    if (!installed.isEmpty())
        QFont::insertSubstitutions(wanted, installed);
}
