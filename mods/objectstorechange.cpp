/*
 * Snapshots a folder's file names at construction, so that a rollback deletes just the noted
 * digests missing from that snapshot.
 */
#include "mods/objectstorechange.h"

#include "core/fileops.h"

#include <QDir>
#include <QFileInfo>

ObjectStoreChange::ObjectStoreChange(const QString &objectsFolder)
    : m_folder(objectsFolder)
{
    const QDir folder(objectsFolder);
    m_folderExisted = folder.exists();
    // Hidden and system files count too: a noted digest missing from this list would pass for new
    // and be deleted by discard().
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    m_before = QSet<QString>(names.cbegin(), names.cend());
}

void ObjectStoreChange::discard() const
{
    for (const QString &digest : m_stored) {
        if (!m_before.contains(digest))
            FileOps::removeFile(QDir(m_folder).filePath(digest));
    }
    if (!m_folderExisted && QFileInfo(m_folder).isDir())
        FileOps::removeEmptyDir(m_folder);
}
