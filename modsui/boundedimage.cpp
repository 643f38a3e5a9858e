#include "modsui/boundedimage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QtEndian>

namespace {

// Formats whose header states the size of exactly the picture that decoding makes: checking
// that size is checking the decode.
bool headerBindsSize(const QByteArray &format)
{
    static const QByteArray bound[] = {"png", "jpeg", "jpg", "gif", "webp", "bmp", "tga", "tiff",
                                       "tif", "wbmp", "pbm", "pgm", "ppm", "xbm", "xpm"};
    for (const QByteArray &name : bound) {
        if (format == name)
            return true;
    }
    return false;
}

// Icon files hold a directory of frames, and the size the directory gives a frame binds
// nothing when the frame is a PNG of its own: that PNG decodes at the size its own header
// states. Their frames are checked one by one.
bool isIconContainer(const QByteArray &format)
{
    return format == "ico" || format == "cur" || format == "icns";
}

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Every PNG inside `body` states a size of at most `largestSide` each way in the header
// chunk that must follow its signature. A signature without that chunk cannot be decoded
// and counts against the file.
bool embeddedPngsWithin(const QByteArray &body, int largestSide)
{
    for (int at = body.indexOf(kPngSignature); at >= 0; at = body.indexOf(kPngSignature, at + 1)) {
        // Length (4), "IHDR" (4), width (4), height (4).
        const QByteArray header = body.mid(at + kPngSignature.size(), 16);
        if (header.size() < 16 || header.mid(4, 4) != "IHDR")
            return false;
        const quint32 width = qFromBigEndian<quint32>(header.constData() + 8);
        const quint32 height = qFromBigEndian<quint32>(header.constData() + 12);
        if (width == 0 || height == 0 || width > quint32(largestSide) || height > quint32(largestSide))
            return false;
    }
    // JPEG 2000, which icon files of the Mac may hold: its size lies deeper than is worth
    // reading for an icon.
    static const QByteArray jpeg2000("\x00\x00\x00\x0cjP  \r\n\x87\n", 12);
    static const QByteArray jpeg2000Stream("\xff\x4f\xff\x51", 4);
    return !body.contains(jpeg2000) && !body.contains(jpeg2000Stream);
}

} // namespace

QImage decodeBoundedImage(const QByteArray &body, int largestSide)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (isIconContainer(format)) {
        if (!embeddedPngsWithin(body, largestSide))
            return QImage();
    } else if (!headerBindsSize(format)) {
        return QImage();
    }
    // The format found above, not a second guess that might differ from it.
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > largestSide || size.height() > largestSide)
        return QImage();
    return reader.read();
}
