#include "modsui/boundedimage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

QImage decodeBoundedImage(const QByteArray &body, int largestSide)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > largestSide || size.height() > largestSide)
        return QImage();
    return reader.read();
}
