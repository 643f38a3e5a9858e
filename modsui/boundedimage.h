#pragma once

#include <QImage>

class QByteArray;

// A picture from a service's answer, decoded only when its header declares a size of at most
// `largestSide` pixels each way: a small compressed file can declare a size whose pixels
// would take gigabytes, so the size is read before anything is decoded. Null for a format
// that cannot tell its size beforehand, a larger picture, and data that does not decode.
QImage decodeBoundedImage(const QByteArray &body, int largestSide);
