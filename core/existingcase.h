#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The letter case a folder already uses. Paths from mods and patches are compared case-folded
// (the game was made for a file system that ignores case), but this one does not: a file
// "program/x.c" must replace "Program/x.c", not open a second "program" folder beside it.

// The entries of folders by case-folded name, read once and reused by the lookups of one
// operation. Valid until something other than the lookups themselves changes those folders.
// Without it, a thousand files going into a folder of a thousand entries would read that
// folder once for every file.
struct FolderListings
{
    QHash<QString, QHash<QString, QStringList>> entriesByFolder;
};

// The relative "/"-separated path below the root, each part spelled as an entry of that
// spelling already exists on disk, else as given. Empty, with `ambiguous` set, when a part
// matches two entries that differ only in letter case: such a folder cannot be mapped safely.
// With `recordMissing`, a part that matches nothing is added to the listings as spelled, so
// that the later paths of the same operation meet the folder it is about to make.
QString pathWithExistingCase(const QString &root, const QString &path, bool *ambiguous,
                             FolderListings *listings = nullptr, bool recordMissing = false);
