#include "UiPictures.h"

#include <QImage>
#include <QResource>
#include <QtEndian>

namespace {

constexpr qsizetype headSize = 8; // width and height, little-endian 32-bit numbers
constexpr qint64 largestSide = 4096;

// The picture's pixels as the PNG decoder would have given them (unpremultiplied ARGB), so the pixmap
// made from them is the same to the bit; a null image when the file is not a picture of that form.
QImage pictureImage(const QByteArray& file)
{
    if (file.size() < headSize)
        return {};
    const auto* head = reinterpret_cast<const uchar*>(file.constData());
    const qint64 width = qFromLittleEndian<quint32>(head);
    const qint64 height = qFromLittleEndian<quint32>(head + 4);
    if (width == 0 || height == 0 || width > largestSide || height > largestSide ||
        file.size() != headSize + width * height * 4)
        return {};
    // QImage reads whole 32-bit words; a resource's data holds no promise of their alignment.
    const char* pixels = file.constData() + headSize;
    QByteArray aligned;
    if (quintptr(pixels) % alignof(quint32) != 0) {
        aligned = QByteArray(pixels, file.size() - headSize);
        pixels = aligned.constData();
    }
    const QImage rows(reinterpret_cast<const uchar*>(pixels), int(width), int(height), int(width * 4),
                      QImage::Format_RGBA8888);
    return rows.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QPixmap uiPicture(const char* name)
{
    const QResource file(QStringLiteral(":/pictures/%1.rgba").arg(QLatin1StringView(name)));
    return QPixmap::fromImage(pictureImage(file.uncompressedData()));
}

QIcon uiIcon(const char* name)
{
    return QIcon(uiPicture(name));
}
