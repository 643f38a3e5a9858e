#pragma once

#include <QString>
#include <QStringList>

// The one check every relative path from outside (a manifest, an archive entry, a stored
// record, a journal) passes before any file is touched: "/"-separated, relative, already
// clean, never into the mod store (GameLayout::kStorageRoot: the engine keeps its store
// there, the updater its downloads), and nothing Windows would read as something else
// (drive letters, streams, device names, trailing dots or blanks).
bool isSafeRelativePath(const QString &path);

// True when one path part names a Windows device (CON, NUL, COM1, LPT², CONIN$ ...),
// alone or followed by "." and anything.
bool isDeviceName(const QString &part);

// True when the text holds a control character (U+0000-U+001F, U+007F-U+009F). Names that
// come from a server or an archive refuse these on top of the path check: no file system
// needs them, and they can hide what a name really says.
bool containsControlCharacter(const QString &text);

// True when a name from a server (a manifest or archive file name on the mod service) is one
// bare file name: a single path segment that cannot step out of the folder it is put in once
// the server decodes it, with no character that could hide what the name says.
bool isBareFileName(const QString &name);

// Calls visit(folder) for every folder above a "/"-separated relative path, the one right
// above it first, until visit returns false.
template<typename Visit>
void forEachFolderAbove(const QString &path, Visit visit)
{
    for (int cut = path.lastIndexOf(QLatin1Char('/')); cut > 0;
         cut = path.lastIndexOf(QLatin1Char('/'), cut - 1)) {
        if (!visit(path.left(cut)))
            return;
    }
}

// Every folder above a "/"-separated relative path, the one right above it first.
QStringList parentFolders(const QString &path);
