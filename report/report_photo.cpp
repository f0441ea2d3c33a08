#include "report/report_photo.h"

#include "report/colour_text_device.h"
#include "photo/stored_photo.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

const QString NO_PHOTO_TEXT = QStringLiteral("사진 없음");
// Shown instead of leaving the box blank, so that a damaged photo is noticed.
const QString UNREADABLE_PHOTO_TEXT = QStringLiteral("사진을 읽을 수 없습니다");
const QSize PHOTO_BOX(380, 280);

// Photos compress far better as JPEG; drawings and screenshots stay smaller,
// and crisper, without loss. How well the stored PNG compressed tells them
// apart without encoding a trial JPEG (a fifth of a photo page's time): a
// photo's PNG takes 4 to 15 bits a pixel, its JPEG 1 to 4; a drawing's PNG
// 1.5 or fewer, about what its JPEG would. Below a couple of kilobytes JPEG's
// own tables outweigh any picture.
bool print_lossless(const QImage& photo, const QByteArray& stored)
{
    constexpr qint64 MAX_LOSSLESS_BITS_PER_16_PIXELS = 24;
    constexpr qint64 ALWAYS_LOSSLESS_BYTES = 2048;
    if (stored.isEmpty())
        return false;
    const qint64 pixels = qint64(photo.width()) * photo.height();
    return stored.size() <= ALWAYS_LOSSLESS_BYTES
           || qint64(stored.size()) * 8 * 16 <= pixels * MAX_LOSSLESS_BITS_PER_16_PIXELS;
}

} // namespace

DecodedPhoto DecodedPhoto::from_stored(const std::optional<QByteArray>& stored)
{
    DecodedPhoto photo;
    if (!stored || stored->isEmpty())
        return photo;
    photo.image = decode_stored_photo(*stored);
    if (photo.image.isNull()) {
        photo.state = State::Unreadable;
        return photo;
    }
    photo.state = State::Shown;
    photo.fitted = photo.image.scaled(PHOTO_BOX, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    photo.bytes = *stored;
    return photo;
}

ReportPhoto::ReportPhoto() = default;

void ReportPhoto::show_photo(const std::optional<QByteArray>& stored)
{
    show_photo(DecodedPhoto::from_stored(stored));
}

void ReportPhoto::show_photo(const DecodedPhoto& photo)
{
    image_ = photo.image;
    bytes_ = photo.bytes;
    switch (photo.state) {
    case DecodedPhoto::State::Shown:
        setPixmap(QPixmap::fromImage(photo.fitted));
        break;
    case DecodedPhoto::State::Unreadable:
        setPixmap(QPixmap());
        setText(UNREADABLE_PHOTO_TEXT);
        break;
    case DecodedPhoto::State::None:
        // Picture first, then text: setting a picture clears the text.
        setPixmap(QPixmap());
        setText(NO_PHOTO_TEXT);
        break;
    }
}

QRect ReportPhoto::picture_rect() const
{
    const QPixmap shown = pixmap();
    if (shown.isNull())
        return {};
    // Where QLabel puts its picture: aligned within the contents rectangle.
    const QSize size = (QSizeF(shown.size()) / shown.devicePixelRatio()).toSize();
    return QStyle::alignedRect(layoutDirection(), alignment(), size, contentsRect());
}

void ReportPhoto::paintEvent(QPaintEvent* event)
{
    // Only a painter tells what the page is being painted onto.
    const ColourTextDevice* print = nullptr;
    if (!image_.isNull()) {
        QPainter probe(this);
        print = ColourTextDevice::behind(probe);
    }
    if (!print) {
        QLabel::paintEvent(event);
        return;
    }

    // The frame as the label draws it, but not the screen-sized copy, which
    // in print would only add its bytes to the file.
    QFrame::paintEvent(event);
    const QRect shown = picture_rect();
    if (shown.isEmpty())
        return;
    QPainter painter(this);
    // Clipped to the photo itself as well: the printed picture ends exactly
    // where the fitted one does on screen.
    painter.setClipRect(shown.intersected(contentsRect()));
    painter.setRenderHint(QPainter::LosslessImageRendering, print_lossless(image_, bytes_));
    // A photo stored larger than this program keeps them (another tool may
    // have written it) gains nothing in print beyond the printed size.
    const QSize printed = (QSizeF(shown.size()) * print->print_scale()).toSize();
    const QImage& photo = image_.width() > printed.width() * 2
            ? image_.scaled(printed, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : image_;
    painter.drawImage(shown, photo);
}
