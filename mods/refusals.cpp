// Refusals that name their cause in the player's words, where a generic "could not unpack"
// would send the player looking for a damaged download: an archive packed with a method the
// launcher cannot unpack, one protected by a password, a disk without room for the mod. Like
// the other messages that tell the player what to do with a file of their own, each is an
// English/Russian pair chosen by the engine's language.

#include "mods/mods.h"

#include "core/archivereader.h"
#include "core/errorout.h"

#include <QLocale>
#include <QStorageInfo>

#include <algorithm>

namespace {
// What the journal, the state file and the folders of a change take beside the mod's files.
constexpr qint64 kStoreReserve = 1024 * 1024;
// File systems store a file in whole blocks; 4 KiB is the usual block.
constexpr qint64 kBlock = 4096;
} // namespace

QString Mods::inLanguage(const QString &english, const QString &russian) const
{
    return language == QLatin1String("en") ? english : russian;
}

QString Mods::sizeText(qint64 bytes) const
{
    const bool english = language == QLatin1String("en");
    QLocale locale = english ? QLocale(QLocale::English, QLocale::UnitedStates)
                             : QLocale(QLocale::Russian, QLocale::Russia);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    constexpr double kibibyte = 1024.0;
    const double mebibytes = double(bytes) / (kibibyte * kibibyte);
    if (mebibytes < 1.0)
        return inLanguage(QStringLiteral("%1 KB"), QStringLiteral("%1 КБ"))
            .arg(locale.toString(bytes <= 0 ? 0 : (bytes + 1023) / 1024));
    if (mebibytes < 1024.0)
        return inLanguage(QStringLiteral("%1 MB"), QStringLiteral("%1 МБ"))
            .arg(locale.toString(mebibytes, 'f', mebibytes < 100.0 ? 1 : 0));
    return inLanguage(QStringLiteral("%1 GB"), QStringLiteral("%1 ГБ"))
        .arg(locale.toString(mebibytes / kibibyte, 'f', 1));
}

bool Mods::unpackable(quint16 method, bool encrypted, const QString &name, QString *error) const
{
    if (encrypted) {
        setError(error, inLanguage(QStringLiteral("The archive is protected by a password (%1). The launcher "
                                                  "cannot open protected archives: pack the mod again "
                                                  "without a password."),
                                   QStringLiteral("Архив защищён паролем (%1). Лаунчер не открывает "
                                                  "защищённые архивы: упакуйте мод заново без пароля."))
                            .arg(name));
        return false;
    }
    if (!ArchiveReader::canUnpack(method)) {
        setError(error,
                 inLanguage(QStringLiteral("%1 is packed with the %2 method, which the launcher cannot unpack. "
                                           "Pack the mod again with Deflate, the usual method of ZIP "
                                           "archives (in 7-Zip: archive format ZIP, method Deflate)."),
                            QStringLiteral("Файл %1 упакован методом %2, который лаунчер не распаковывает. "
                                           "Упакуйте мод заново методом Deflate, обычным для ZIP-архивов "
                                           "(в 7-Zip: формат архива ZIP, метод Deflate)."))
                     .arg(name, ArchiveReader::methodName(method)));
        return false;
    }
    return true;
}

qint64 Mods::spaceNeeded(const QList<qint64> &sizes)
{
    qint64 needed = kStoreReserve;
    for (const qint64 size : sizes)
        needed += (size + kBlock - 1) / kBlock * kBlock;
    return needed;
}

qint64 Mods::spaceAvailable() const
{
    QStorageInfo disk(storageRoot);
    disk.refresh();
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

QString Mods::noSpaceMessage(qint64 needed) const
{
    return inLanguage(QStringLiteral("Not enough disk space: the mod needs %1 on the disk with the game, "
                                     "and %2 is free. Free some space and try again."),
                      QStringLiteral("Недостаточно места на диске: моду нужно %1 на диске с игрой, а "
                                     "свободно %2. Освободите место и повторите попытку."))
        .arg(sizeText(needed), sizeText(std::max<qint64>(0, spaceAvailable())));
}

bool Mods::roomFor(qint64 needed, QString *error) const
{
    const qint64 available = spaceAvailable();
    // A disk that tells nothing is not refused on a guess; a write that fails says so later.
    if (available < 0 || available >= needed)
        return true;
    setError(error, noSpaceMessage(needed));
    return false;
}
