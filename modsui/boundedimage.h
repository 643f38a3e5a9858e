#pragma once

#include <QImage>

class QByteArray;

// A picture from a service's answer, decoded only when the size it will decode at is known
// beforehand and is at most `largestSide` pixels each way: a small compressed file can
// declare a size whose pixels would take gigabytes, so the size is read before anything is
// decoded. That size must bind the decode: for most formats the header's does; an icon file's
// directory does not for a frame stored as a PNG of its own, so every such PNG's own header
// is checked too. Null for a format whose size does not bind its decode, a larger picture,
// and data that does not decode.
QImage decodeBoundedImage(const QByteArray &body, int largestSide);
