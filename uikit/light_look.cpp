#include "uikit/light_look.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {

// The one style the look was laid out and checked with; a desktop's own
// style (a dark one among them) draws frames, arrows and check marks with
// colours of its own.
const QString DESIGNED_STYLE = QStringLiteral("Fusion");

struct RoleColours
{
    QPalette::ColorRole role;
    QColor active;   // also the inactive group's
    QColor disabled;
};

// The toolkit's own light colours, as a plain desktop without a theme shows
// them, with the design's selection in place of the toolkit's blue.
const RoleColours LIGHT_COLOURS[] = {
    {QPalette::WindowText, QColor(0x00, 0x00, 0x00), QColor(0xBE, 0xBE, 0xBE)},
    {QPalette::Button, QColor(0xEF, 0xEF, 0xEF), QColor(0xEF, 0xEF, 0xEF)},
    {QPalette::Light, QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF)},
    {QPalette::Midlight, QColor(0xCA, 0xCA, 0xCA), QColor(0xCA, 0xCA, 0xCA)},
    {QPalette::Dark, QColor(0x9F, 0x9F, 0x9F), QColor(0xBE, 0xBE, 0xBE)},
    {QPalette::Mid, QColor(0xB8, 0xB8, 0xB8), QColor(0xB8, 0xB8, 0xB8)},
    {QPalette::Text, QColor(0x00, 0x00, 0x00), QColor(0xBE, 0xBE, 0xBE)},
    {QPalette::BrightText, QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF)},
    {QPalette::ButtonText, QColor(0x00, 0x00, 0x00), QColor(0xBE, 0xBE, 0xBE)},
    {QPalette::Base, QColor(0xFF, 0xFF, 0xFF), QColor(0xEF, 0xEF, 0xEF)},
    {QPalette::Window, QColor(0xEF, 0xEF, 0xEF), QColor(0xEF, 0xEF, 0xEF)},
    {QPalette::Shadow, QColor(0x76, 0x76, 0x76), QColor(0xB1, 0xB1, 0xB1)},
    {QPalette::Highlight, SELECTION_BACKGROUND, QColor(0x91, 0x91, 0x91)},
    {QPalette::HighlightedText, SELECTION_TEXT, QColor(0xFF, 0xFF, 0xFF)},
    {QPalette::Link, QColor(0x00, 0x00, 0xFF), QColor(0x00, 0x00, 0xFF)},
    {QPalette::LinkVisited, QColor(0xFF, 0x00, 0xFF), QColor(0xFF, 0x00, 0xFF)},
    {QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7), QColor(0xF7, 0xF7, 0xF7)},
    {QPalette::NoRole, QColor(0x00, 0x00, 0x00), QColor(0x00, 0x00, 0x00)},
    {QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC), QColor(0xFF, 0xFF, 0xDC)},
    {QPalette::ToolTipText, QColor(0x00, 0x00, 0x00), QColor(0x00, 0x00, 0x00)},
    {QPalette::PlaceholderText, QColor(0x00, 0x00, 0x00, 0x80), QColor(0x00, 0x00, 0x00, 0x80)},
};

} // namespace

QPalette light_palette()
{
    QPalette palette;
    for (const RoleColours& colours : LIGHT_COLOURS) {
        palette.setColor(QPalette::Active, colours.role, colours.active);
        palette.setColor(QPalette::Inactive, colours.role, colours.active);
        palette.setColor(QPalette::Disabled, colours.role, colours.disabled);
    }
    return palette;
}

void use_light_look(QApplication& app)
{
    if (QStyle* style = QStyleFactory::create(DESIGNED_STYLE))
        app.setStyle(style);
    app.setPalette(light_palette());
}
