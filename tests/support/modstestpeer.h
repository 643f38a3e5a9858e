/*
 * Lets tests call single steps of the mod engine and read or replace its tables, through static
 * functions that forward to Mods. A test can thus stop between steps that the engine runs
 * together, for example write a journal and then call recoverTransaction() as if the work had
 * broken off. The peer adds no checks and keeps no state, so the order of calls and the state the
 * engine needs for a step are up to the caller. Where a step has an error argument with a null
 * default, a test passes a string only if it wants the message.
 */
#pragma once

#include "mods/mods.h"

#include <QNetworkReply>

// The one way tests, their child programs, the fuzz targets and the benchmarks reach what the
// engine keeps private: the steps of its transactions, its in-memory tables, and the limits that
// only tests shorten. Each call forwards to the member of the same name, with the engine first.
class ModsTestPeer
{
public:
    using FolderListings = Mods::FolderListings;
    using FileRecord = Mods::FileRecord;

    // --- Limits only tests change, on the engine they build ---
    // Smaller limits for one unpacked file of a local archive and for all of them together,
    // so that no test inflates gigabytes.
    static void setLocalLimits(Mods &mods, qint64 fileLimit, qint64 totalLimit)
    {
        // Both limits are plain assignments on this one engine and hold until set again, so call
        // this before the archive is staged. Nothing here checks that the total is at least the
        // limit for one file.
        mods.localLimits.file = fileLimit;
        mods.localLimits.total = totalLimit;
    }

    // --- Storage layout, path rules and file primitives ---
    static QString modStorageName(const Mods &mods, const QString &slug) { return mods.modStorageName(slug); }
    static QString statePath(const Mods &mods, const QString &name) { return mods.statePath(name); }
    static QString gamePath(const Mods &mods, const QString &path) { return mods.gamePath(path); }
    static QString backupPath(const Mods &mods, const QString &slug, const QString &path)
    {
        return mods.backupPath(slug, path);
    }
    static QString updateSnapshotPath(const Mods &mods, const QString &slug, const QString &path)
    {
        return mods.updateSnapshotPath(slug, path);
    }
    static QString objectPath(const Mods &mods, const QString &digest) { return mods.objectPath(digest); }
    // A static rule that looks at the text of the path alone and needs no engine, unlike
    // safeGameTarget(), which is asked of an engine with its game folder.
    static bool safeRelativePath(const QString &path) { return Mods::safeRelativePath(path); }
    static bool safeGameTarget(const Mods &mods, const QString &path, QString *error = nullptr)
    {
        return mods.safeGameTarget(path, error);
    }
    static QString gamePathWithExistingCase(const Mods &mods, const QString &path, QString *error = nullptr,
                                            FolderListings *listings = nullptr)
    {
        return mods.gamePathWithExistingCase(path, error, listings);
    }
    static QByteArray sha256File(const QString &path) { return Mods::sha256File(path); }
    static bool copyAtomically(const Mods &mods, const QString &source, const QString &target,
                               QString *error = nullptr)
    {
        return mods.copyAtomically(source, target, error);
    }
    static bool storeObject(const Mods &mods, const QString &source, const QString &digest,
                            QString *error = nullptr)
    {
        return mods.storeObject(source, digest, error);
    }

    // --- Installed-state file ---
    static QJsonArray filesToJson(const QList<FileRecord> &files) { return Mods::filesToJson(files); }
    static QList<FileRecord> filesFromJson(const QJsonArray &array) { return Mods::filesFromJson(array); }
    static QList<FileRecord> installedFiles(const Mods &mods, const QString &slug)
    {
        return mods.installedFiles(slug);
    }
    static bool loadState(Mods &mods, QString *error = nullptr) { return mods.loadState(error); }
    static bool saveState(Mods &mods, QString *error = nullptr) { return mods.saveState(error); }
    // Changes the entry of one slug, where setInstalled() replaces the whole table.
    static void setInstalledEntry(Mods &mods, const QString &slug, const QJsonObject &entry)
    {
        mods.setInstalledEntry(slug, entry);
    }

    // --- Journal and recovery ---
    static bool writeJournal(Mods &mods, JournalKind kind, const QString &slug,
                             const QList<FileRecord> &files, QString *error = nullptr)
    {
        return mods.writeJournal(kind, slug, files, error);
    }
    static bool clearJournal(Mods &mods, QString *error = nullptr) { return mods.clearJournal(error); }
    static bool recoverTransaction(Mods &mods, QString *error = nullptr)
    {
        return mods.recoverTransaction(error);
    }
    static bool restoreFiles(const Mods &mods, const QString &slug, const QList<FileRecord> &files,
                             QString *error = nullptr)
    {
        return mods.restoreFiles(slug, files, error);
    }
    static bool rollbackUpdate(Mods &mods, const QString &slug, const QJsonObject &oldEntry,
                               const QList<FileRecord> &oldFiles, const QList<FileRecord> &newFiles,
                               QString *error = nullptr)
    {
        // The old and the new file list have the same type and stand side by side, so swapping
        // them still compiles. Keep the order: old entry, old files, new files.
        return mods.rollbackUpdate(slug, oldEntry, oldFiles, newFiles, error);
    }
    static bool restoreLayeredJournal(Mods &mods, const QJsonObject &journal, QString *error = nullptr)
    {
        return mods.restoreLayeredJournal(journal, error);
    }

    // --- Manifest validation, staging and the applies ---
    static bool validateManifest(const Mods &mods, const QString &slug, const QJsonObject &manifest,
                                 QList<FileRecord> *files, QString *error = nullptr, bool local = false)
    {
        // The file list is an output here, and stageArchive() and the applies take such a list as
        // input, so a test can validate a manifest once and pass the result on.
        return mods.validateManifest(slug, manifest, files, error, local);
    }
    static bool stageArchive(const Mods &mods, const QString &zipPath, const QString &slug,
                             const QList<FileRecord> &files, QString *error = nullptr)
    {
        return mods.stageArchive(zipPath, slug, files, error);
    }
    static QString stagingPath(const Mods &mods, const QString &slug, const QString &path = QString())
    {
        // The path may be left out; the engine then gets an empty string along with the slug.
        return mods.stagingPath(slug, path);
    }
    static bool stageLocalArchive(const Mods &mods, const QString &zipPath, const QString &slug,
                                  QList<FileRecord> *files, QString *error = nullptr)
    {
        // No manifest comes with this call, so the list of files is an output, while
        // stageArchive() is told which files to expect.
        return mods.stageLocalArchive(zipPath, slug, files, error);
    }
    static bool applyInstall(Mods &mods, const QString &slug, const QJsonObject &entry,
                             QList<FileRecord> files, QString *error = nullptr)
    {
        // The list arrives by value and is moved on, so a test that passes a named list keeps its
        // own copy unchanged and can compare against it afterwards.
        return mods.applyInstall(slug, entry, std::move(files), error);
    }
    static bool applyUpdate(Mods &mods, const QString &slug, const QJsonObject &entry,
                            QList<FileRecord> files, QString *error = nullptr)
    {
        return mods.applyUpdate(slug, entry, std::move(files), error);
    }
    static bool applyLayeredChange(Mods &mods, const QString &slug, const QJsonObject &entry,
                                   QList<FileRecord> files, ModOperation operation, QString *error = nullptr,
                                   const QJsonObject &patch = QJsonObject(),
                                   const QList<FileRecord> &patchFiles = QList<FileRecord>())
    {
        // The error pointer comes before the two patch arguments, so a test that passes a patch
        // has to give the error argument as well, if only as nullptr. Left out, the patch and its
        // files are empty.
        return mods.applyLayeredChange(slug, entry, std::move(files), operation, error, patch, patchFiles);
    }
    static bool mergeLayerVersions(Mods &mods, const QString &layerPath, const QString &key,
                                   const QString &baseHash, const QStringList &versionHashes,
                                   const QStringList &owners, const QString &slug, QString *effectiveHash,
                                   QString *error)
    {
        // Unlike in most calls here, the error pointer has no default, and the merged result comes
        // back through effectiveHash, so the caller supplies both.
        return mods.mergeLayerVersions(layerPath, key, baseHash, versionHashes, owners, slug, effectiveHash,
                                       error);
    }
    static void pruneObjects(const Mods &mods) { mods.pruneObjects(); }
    static bool validateRemoval(const Mods &mods, const QString &slug, QString *error = nullptr)
    {
        return mods.validateRemoval(slug, error);
    }

    // --- Service answers taken without the network ---
    static bool acceptUpdates(Mods &mods, const QJsonObject &answer, const QByteArray &etag)
    {
        // The ETag is an argument of its own because there is no network reply to read it from.
        return mods.acceptUpdates(answer, etag);
    }
    static bool mergeStats(Mods &mods, const QJsonObject &answer) { return mods.mergeStats(answer); }
    static bool mergeDetail(Mods &mods, const QString &slug, const QJsonObject &detail)
    {
        return mods.mergeDetail(slug, detail);
    }

    // --- In-memory tables and flags ---
    static const QJsonObject &installed(const Mods &mods) { return mods.installed.entries(); }
    // Replaces the table in memory through the same kind of assignment that rebuilt() uses. Layers
    // and patches are separate tables, so a test that needs them to agree with the new mods sets
    // them too, and calls saveState() if the file should follow.
    static void setInstalled(Mods &mods, const QJsonObject &installed) { mods.installed = installed; }
    static void setLayers(Mods &mods, const QJsonObject &layers) { mods.layers = layers; }
    static void setPatches(Mods &mods, const QJsonObject &patches) { mods.patches = patches; }
    // The index the engine keeps beside its installed mods equals one built anew from them,
    // and, given the mods of a state file, from those.
    static bool indexMatchesRebuild(const Mods &mods)
    {
        // Both sides start from the same entries, so a mismatch points at an index that drifted
        // while mods were added, changed or removed one by one.
        return mods.installed == rebuilt(mods.installed.entries());
    }
    static bool indexMatches(const Mods &mods, const QJsonObject &stateMods)
    {
        // Here the entries come from the caller, so a false result can also mean that the engine
        // and the state file hold different mods, not only that the index is off.
        return mods.installed == rebuilt(stateMods);
    }
    static InstalledMods rebuilt(const QJsonObject &entries)
    {
        InstalledMods index;
        // Assigning the JSON object to an empty InstalledMods makes it take in all the entries at
        // once, with nothing left over from earlier changes.
        index = entries;
        return index;
    }
    static QByteArray stateText(const Mods &mods) { return mods.stateText(); }
    // Only the member is assigned, so no request is made and no catalog signal comes from this
    // call; a test should not wait for one.
    static void setCatalog(Mods &mods, const QJsonObject &catalog) { mods.m_catalog = catalog; }
    // The language code the engine picks its own texts by.
    static QString language(const Mods &mods) { return mods.language; }
    // This is the engine's live set, not a snapshot. To compare before and after a step, copy it
    // first, or both sides will show the later state.
    static const QSet<QString> &conflictPaths(const Mods &mods) { return mods.conflictPaths; }
    static const QJsonObject &updatesMods(const Mods &mods) { return mods.updatesMods; }
    static const QSet<QString> &commentIds(const Mods &mods) { return mods.commentIds; }
    static int lastCommentId(const Mods &mods) { return mods.lastCommentId; }
    static bool commentsReady(const Mods &mods) { return mods.commentsReady; }
    // Sets the flag alone and starts no operation, so no finish will clear it on the test's
    // behalf; the test sets it back to false when it wants the engine free again.
    static void setBusy(Mods &mods, bool busy) { mods.busy = busy; }
    static void markStateInvalid(Mods &mods, const QString &message) { mods.markStateInvalid(message); }
    // Network replies of the engine that are not yet released.
    static int liveReplies(Mods &mods) { return mods.networkManager.findChildren<QNetworkReply *>().size(); }
};
