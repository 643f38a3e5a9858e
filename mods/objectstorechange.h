#pragma once

#include <QSet>
#include <QString>

// The objects one change of the mod store (a layered change, a repair removal) stores on its
// way: a change that stops before its journal exists takes out again exactly what it added, so
// that the object store is as it was.
class ObjectStoreChange
{
public:
    // Notes what the objects folder holds before the change stores anything.
    explicit ObjectStoreChange(const QString &objectsFolder);

    // An object the change stored, or found already there.
    void noteStored(const QString &digest) { m_stored.insert(digest); }

    // Deletes the objects the change stored that were not there before it, and the objects
    // folder when the change made it. Failures are not reported: pruning removes what stays.
    void discard() const;

private:
    QString m_folder;
    bool m_folderExisted = false;
    QSet<QString> m_before;
    QSet<QString> m_stored;
};
