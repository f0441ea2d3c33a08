/*
 * Strips emoji from text and gives decorated labels and group boxes the stripped text as
 * accessible name, leaving what is drawn unchanged.
 */
#include "uikit/spoken_text.h"

#include <QGroupBox>
#include <QLabel>
#include <QList>

namespace {

bool is_emoji_part(char32_t c)
{
    return QChar::category(c) == QChar::Symbol_Other // pictographs, dingbats, ▼, ⓒ
        || c == 0xFE0E || c == 0xFE0F                  // text / emoji presentation selectors
        || c == 0x200D                                 // joins emoji into one picture
        || c == 0x20E3                                 // keycap
        || (c >= 0x1F3FB && c <= 0x1F3FF);             // skin tones
}

void name_if_decorated(QWidget* widget, const QString& text)
{
    if (!widget->accessibleName().isEmpty())
        return;
    const QString spoken = without_emoji(text);
    // Both sides have their whitespace simplified, so odd spacing alone does not earn a widget a
    // name.
    if (spoken != text.simplified())
        widget->setAccessibleName(spoken);
}

} // namespace

QString without_emoji(const QString& text)
{
    QList<char32_t> kept;
    // Works on whole code points: a pictograph above U+FFFF takes two UTF-16 units, which could
    // not be classified singly.
    for (char32_t c : text.toUcs4()) {
        if (!is_emoji_part(c))
            kept.append(c);
    }
    // Dropping the emoji of "😊 Save" leaves " Save"; simplifying removes that space.
    return QString::fromUcs4(kept.constData(), kept.size()).simplified();
}

void name_decorated_texts(QWidget* root)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        name_if_decorated(label, label->text());
    for (QGroupBox* group : root->findChildren<QGroupBox*>())
        name_if_decorated(group, group->title());
}
