#include "core/existingcase.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <dirent.h>

#include <cstring>
#endif

namespace {
// Every entry of a folder (files, folders, links, hidden and system entries) by case-folded
// name; a folder that does not exist lists nothing.
QHash<QString, QStringList> folderEntriesByFoldedName(const QString &folder)
{
    QHash<QString, QStringList> entries;
#ifdef Q_OS_UNIX
    // The names alone, straight from the directory: QDir builds a file information object for
    // every entry, which in a folder that hundreds of mods share costs more than the rest of
    // the lookup.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        entries[name.toCaseFolded()].append(name);
    }
    ::closedir(dir);
#else
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names)
        entries[name.toCaseFolded()].append(name);
#endif
    return entries;
}
} // namespace

QString pathWithExistingCase(const QString &root, const QString &path, bool *ambiguous,
                             FolderListings *listings, bool recordMissing)
{
    if (ambiguous)
        *ambiguous = false;
    QStringList result;
    QString current = root;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        QHash<QString, QStringList> ownListing;
        QHash<QString, QStringList> *entries = &ownListing;
        if (listings) {
            auto known = listings->entriesByFolder.find(current);
            if (known == listings->entriesByFolder.end())
                known = listings->entriesByFolder.insert(current, folderEntriesByFoldedName(current));
            entries = &known.value();
        } else {
            ownListing = folderEntriesByFoldedName(current);
        }
        const QString folded = part.toCaseFolded();
        const QStringList matches = entries->value(folded);
        if (matches.size() > 1) {
            if (ambiguous)
                *ambiguous = true;
            return QString();
        }
        if (matches.isEmpty() && listings && recordMissing)
            (*entries)[folded].append(part);
        const QString chosen = matches.isEmpty() ? part : matches.first();
        result.append(chosen);
        current = QDir(current).filePath(chosen);
    }
    return result.join(QLatin1Char('/'));
}
