#pragma once

#include <QString>

// The one check every relative path from outside (a manifest, an archive entry, a stored
// record, a journal) passes before any file is touched: "/"-separated, relative, already
// clean, never into the storage root, and nothing Windows would read as something else
// (drive letters, streams, device names, trailing dots or blanks).
bool isSafeRelativePath(const QString &path);

// True when one path part names a Windows device (CON, NUL, COM1, LPT², CONIN$ ...),
// alone or followed by "." and anything.
bool isDeviceName(const QString &part);
