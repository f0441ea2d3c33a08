#include "uikit/korean_font.h"

#include <QFont>
#include <QStringList>

void install_korean_font_substitution()
{
    // Nothing is asked of the installed fonts here: listing them, or asking
    // the system about a family by name, costs a tenth of the program's
    // start. The font matching takes "Malgun Gothic" itself where it is
    // installed, and otherwise the first of these that is, passing over
    // those that are not.
    //
    // A Korean session may know a family by its Korean name only
    // ("나눔고딕"), any other session by its English name: both names are
    // given, or the choice, and with it the look of every window and page,
    // would change with the session's language. Emoji are taken from the
    // colour emoji font before the generic fallback, which would otherwise
    // pick monochrome look-alikes from other fonts.
    QFont::insertSubstitutions(QStringLiteral("Malgun Gothic"), {
                                                                    QStringLiteral("NanumGothic"),
                                                                    QStringLiteral("Noto Sans CJK KR"),
                                                                    QStringLiteral("Noto Sans KR"),
                                                                    QStringLiteral("NanumBarunGothic"),
                                                                    QStringLiteral("Apple SD Gothic Neo"),
                                                                    QStringLiteral("Noto Color Emoji"),
                                                                });
}
