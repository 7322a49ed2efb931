#include "UiPictures.h"

#include <QImageReader>

QPixmap uiPicture(const char* name)
{
    QImageReader reader(QStringLiteral(":/pictures/%1.png").arg(QLatin1StringView(name)), "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImageReader(&reader);
}

QIcon uiIcon(const char* name)
{
    return QIcon(uiPicture(name));
}
