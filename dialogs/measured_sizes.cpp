#include "dialogs/measured_sizes.h"

#include <QHash>

namespace {

// Far more than the windows ever ask for (their fixed texts, the mood words,
// the counts); a runaway source of keys only makes it start again.
constexpr qsizetype MOST_KEPT = 4096;

} // namespace

SizeHints measured_once(const QString& key, const std::function<SizeHints()>& measure)
{
    static QHash<QString, SizeHints> kept;
    if (const auto found = kept.constFind(key); found != kept.cend())
        return *found;
    if (kept.size() >= MOST_KEPT)
        kept.clear();
    const SizeHints hints = measure();
    kept.insert(key, hints);
    return hints;
}

MeasuredLabel::MeasuredLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
}

SizeHints MeasuredLabel::hints() const
{
    // The look that decides the size comes with polishing: the style
    // sheets' fonts, margins and paddings.
    ensurePolished();
    // Wrapped or rich text is measured against a width; only a single line
    // of plain text has one size for all.
    if (text().isEmpty() || wordWrap() || textFormat() == Qt::RichText
        || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text())))
        return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
    const QMargins m = contentsMargins();
    const QString key = QStringLiteral("label\x1f%1\x1f%2\x1f%3,%4,%5,%6\x1f%7,%8,%9,%10")
                            .arg(text(), font().key())
                            .arg(m.left())
                            .arg(m.top())
                            .arg(m.right())
                            .arg(m.bottom())
                            .arg(margin())
                            .arg(indent())
                            .arg(frameWidth())
                            .arg(int(alignment()))
                        + QString::number(logicalDpiY());
    return measured_once(key, [this] { return SizeHints{QLabel::sizeHint(), QLabel::minimumSizeHint()}; });
}

QSize MeasuredLabel::sizeHint() const
{
    return hints().preferred;
}

QSize MeasuredLabel::minimumSizeHint() const
{
    return hints().minimum;
}
