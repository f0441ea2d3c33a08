#include "uikit/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

std::optional<QRect>& area_override()
{
    static std::optional<QRect> area;
    return area;
}

QScreen* screen_for(const QWidget& window, std::optional<QPoint> at)
{
    if (at) {
        if (QScreen* screen = QGuiApplication::screenAt(*at))
            return screen;
    }
    if (const QWidget* parent = window.parentWidget())
        return parent->screen();
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

// The frame the desktop drew around a window already shown, if it drew one.
std::optional<QMargins> shown_frame(const QWidget* widget)
{
    if (!widget)
        return std::nullopt;
    const QWindow* handle = widget->window()->windowHandle();
    if (!handle || !handle->isVisible())
        return std::nullopt;
    return handle->frameMargins();
}

} // namespace

QRect available_area(const QWidget& window, std::optional<QPoint> at)
{
    if (area_override())
        return *area_override();
    const QScreen* screen = screen_for(window, at);
    return screen ? screen->availableGeometry() : QRect();
}

QList<QRect> available_areas()
{
    if (area_override())
        return {*area_override()};
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

QMargins frame_allowance(const QWidget& window)
{
    if (const auto frame = shown_frame(&window))
        return *frame;
    if (const auto frame = shown_frame(window.parentWidget()))
        return *frame;
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &window);
    return {border, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), border, border};
}

bool area_holds(const QList<QRect>& areas, const QRect& client, const QMargins& frame)
{
    const QRect outside = client.marginsAdded(frame);
    return std::any_of(areas.cbegin(), areas.cend(), [&](const QRect& area) { return area.contains(outside); });
}

void fit_to_screen(QWidget& window, const DesignedGeometry& designed)
{
    const QRect area = available_area(window, designed.pos);
    const QMargins frame = frame_allowance(window);
    QSize size = designed.size;
    std::optional<QPoint> pos = designed.pos;
    // A dialog is centred by the toolkit, which moves it back onto the
    // screen when it can: only its size has to fit.
    const QRect client(pos.value_or(area.topLeft() + QPoint(frame.left(), frame.top())), size);
    if (!area.isEmpty() && !area_holds({area}, client, frame)) {
        size = size.boundedTo(area.size().shrunkBy(frame));
        if (pos) {
            const QRect inside = area.marginsRemoved(frame);
            pos = QPoint(std::clamp(pos->x(), inside.left(), inside.right() + 1 - size.width()),
                         std::clamp(pos->y(), inside.top(), inside.bottom() + 1 - size.height()));
        }
    }
    if (designed.fixed)
        window.setFixedSize(size);
    if (pos)
        window.setGeometry(QRect(*pos, size));
    else
        window.resize(size);
}

ScreenAreaOverride::ScreenAreaOverride(const QRect& area)
    : previous_(area_override())
{
    area_override() = area;
}

ScreenAreaOverride::~ScreenAreaOverride()
{
    area_override() = previous_;
}

QVBoxLayout* scrolling_content(QWidget& dialog)
{
    // The margins and spacing the style gives a dialog's own layout; a layout
    // inside a scroll area would get a child widget's smaller ones.
    auto* outer = new QVBoxLayout(&dialog);
    const QMargins margins = outer->contentsMargins();
    const int spacing = outer->spacing();
    outer->setContentsMargins(0, 0, 0, 0);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dialog_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Scrolling follows the focus; as a stop of its own the area would be a
    // silent, nameless step before the first control.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(margins);
    inner->setSpacing(spacing);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return inner;
}
