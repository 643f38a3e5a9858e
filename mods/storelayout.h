#pragma once

#include "core/gamelayout.h"
#include "core/pathrules.h"

#include <QString>

// What the mod store under ".zel-mods" in the game folder holds, and the only place its names
// are spelled: the files at its root, the content-addressed object store, the per-mod folders
// kept under a storage name, and the downloaded archives.
namespace StoreLayout {

// The storage root in the game folder. The game updater keeps a "downloads" folder of its own
// in it, which the engine never uses or removes.
inline const QString kRoot = GameLayout::kStorageRoot;

// Files at the storage root.
inline const QString kStateFile = QStringLiteral("state.json");
inline const QString kJournalFile = QStringLiteral("journal.json");
inline const QString kUpdatesFile = QStringLiteral("updates.json");
inline const QString kCatalogFile = QStringLiteral("catalog.json");
inline const QString kCatalogEtagFile = QStringLiteral("catalog.etag");
inline const QString kCatalogSourceFile = QStringLiteral("catalog.source");
// Held locked by the one engine that may change the game folder and the store.
inline const QString kLockFile = QStringLiteral("lock");

// One file per stored version of a game file, named by its lowercase hex SHA-256.
inline const QString kObjects = QStringLiteral("objects");

// Folders that hold one folder per mod, named by the mod's storage name: the game files a plain
// install replaced, the verified files of an archive before they are applied, and the old
// version's files while an update runs.
inline const QString kBackups = QStringLiteral("backups");
inline const QString kStaging = QStringLiteral("staging");
inline const QString kUpdateOld = QStringLiteral("update-old");

// A slug's name on disk: the lowercase hex SHA-256 of its UTF-8 form, so that no slug, whatever
// it holds, can name a path of its own.
QString storageName(const QString &slug);
bool isStorageName(const QString &name);

// Where the archive of a mod, or of a compatibility patch, is downloaded to, at the storage root.
QString archiveDownloadName(const QString &slug);
QString patchDownloadName(const QString &slug);
// A name of either kind: what a stopped run may have left behind.
bool isDownloadName(const QString &name);

// Deletes root/kind/storageName (kind one of the three per-mod folders) with everything in it,
// the only recursive delete of the engine: refuses any other kind or name, a link on the way and
// anything that resolves outside the root. True when the folder is gone or was never there.
bool removeManagedTree(const QString &storageRoot, const QString &kind, const QString &storageName);

} // namespace StoreLayout
