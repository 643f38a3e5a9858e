#include "updater/updater.h"

#include "core/archivereader.h"
#include "core/gamelayout.h"
#include "core/servicelimits.h"
#include "updater/updatearchive.h"
#include "updater/updateservice.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

namespace {
bool refuse(QString *message, const QString &text)
{
    if (message)
        *message = text;
    return false;
}
} // namespace

bool Updater::inspectFixArchive(const QString &gameRoot, const QString &archivePath,
                                const QMap<QByteArray, QByteArray> &headers, QStringList &files,
                                QString *message, bool verify)
{
    files.clear();
    const QFileInfo archive(archivePath);
    if (!archive.isFile() || archive.size() <= 0)
        return refuse(message, tr("Скачанный архив обновления пуст или недоступен"));
    if (!UpdateService::archiveChecksumMatches(headers, archivePath))
        return refuse(message, tr("Ошибка целостности скачанного обновления"));

    ArchiveReader reader;
    if (!listFixArchive(reader, archivePath, files, message))
        return false;
    if (!verify)
        return true;

    // Judged by the sizes the archive declares, which no extraction goes past, before a byte
    // is written: a small archive that inflates without end would fill the game's disk, and a
    // patch that runs out of room half-way is only taken back.
    const UpdateArchive::SpaceNeed need =
        UpdateArchive::spaceNeed(reader, gameRoot, UpdateArchive::ReplacedFiles::Freed);
    const qint64 freeBytes = QStorageInfo(gameRoot).bytesAvailable();
    const QString unpackedMiB = QString::number((need.unpacked + ServiceLimits::kMiB - 1) / ServiceLimits::kMiB);
    switch (UpdateArchive::unpackingCheck(need, archive.size(), freeBytes)) {
    case UpdateArchive::Unpacking::PastFreeSpace:
        // What it needs rounded up, what there is rounded down: the two never read as equal.
        return refuse(message, tr("На диске с игрой не хватает места: обновлению нужно %1 МиБ, свободно %2 МиБ")
                                   .arg((need.total() + ServiceLimits::kMiB - 1) / ServiceLimits::kMiB)
                                   .arg(freeBytes / ServiceLimits::kMiB));
    case UpdateArchive::Unpacking::PastRatio:
        return refuse(message, tr("Архив обновления распаковывается в %1 МиБ, более чем в %2 раз больше своего размера")
                                   .arg(unpackedMiB)
                                   .arg(ServiceLimits::kUnpackRatio));
    case UpdateArchive::Unpacking::Fits:
        break;
    }

    // The trial extraction stays inside the updater's own folder; a link on the way there
    // would carry it elsewhere.
    const QString downloads = GameLayout::path(gameRoot, UpdateService::downloadsFolder());
    if (QFileInfo(GameLayout::path(gameRoot, UpdateService::modStoreFolder())).isSymLink()
        || QFileInfo(downloads).isSymLink())
        return refuse(message, tr("Не удалось распаковать архив обновления"));
    QTemporaryDir trial(downloads + QStringLiteral("/inspect-XXXXXX"));
    if (!trial.isValid() || !UpdateArchive::extractAll(reader, trial.path()))
        return refuse(message, tr("Не удалось распаковать архив обновления"));
    for (const QString &path : qAsConst(files)) {
        const QFileInfo extracted(trial.path() + QLatin1Char('/') + path);
        if (!extracted.isFile() || extracted.isSymLink())
            return refuse(message, tr("В архиве обновления недоступен файл: %1").arg(path));
    }
    return true;
}

bool Updater::listFixArchive(ArchiveReader &reader, const QString &archivePath, QStringList &files,
                             QString *message)
{
    files.clear();
    // A file that is no ZIP archive at all lists no entries and so has no files. A ZIP
    // directory that contradicts itself is another matter: an entry marked with a method no
    // reader here knows shows that way, and "no files" would send the player looking for a
    // fault of the server's that is not there.
    if (!reader.open(archivePath)) {
        if (reader.failure() == ArchiveReader::Failure::CannotOpen)
            return refuse(message, tr("Не удалось открыть ZIP-архив обновления"));
        if (reader.failure() == ArchiveReader::Failure::Inconsistent)
            return refuse(message, tr("Архив обновления повреждён или сжат неизвестным методом"));
    }
    const UpdateArchive::Listing listing = UpdateArchive::listFiles(reader);
    files = listing.files;
    switch (listing.problem) {
    case UpdateArchive::Listing::BadPath:
        return refuse(message, tr("Недопустимый путь в архиве обновления: %1").arg(listing.offendingName));
    case UpdateArchive::Listing::RepeatedFile:
        return refuse(message, tr("Повтор файла в архиве обновления: %1").arg(listing.offendingName));
    case UpdateArchive::Listing::None:
        break;
    }
    if (files.isEmpty())
        return refuse(message, tr("Архив обновления не содержит файлов"));
    return true;
}
