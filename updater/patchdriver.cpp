#include "updater/updater.h"

#include "core/fileops.h"
#include "core/gamelayout.h"
#include "updater/updateservice.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
// A patch downloaded and verified, waiting until every other one is.
struct PendingFix
{
    Updater::s_game_version version;
    QString archivePath;
    QMap<QByteArray, QByteArray> headers;
};

// The file of one download attempt. Only the patch's place in the selection and the time
// name it: no text of the service ever names a local file.
QString attemptPath(const QString &gameRoot, int position)
{
    return GameLayout::path(gameRoot, UpdateService::downloadsFolder())
        + QStringLiteral("/fix_update_%1_%2.zip")
              .arg(position)
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
}

// The updater's folder for archives, made when missing. Never reached through a link: the
// archives and the trial extractions must stay inside the game folder's own store.
bool prepareDownloadsFolder(const QString &gameRoot)
{
    const QString store = GameLayout::path(gameRoot, UpdateService::modStoreFolder());
    const QString downloads = GameLayout::path(gameRoot, UpdateService::downloadsFolder());
    return !QFileInfo(store).isSymLink() && !QFileInfo(downloads).isSymLink() && FileOps::makePath(downloads)
        && !QFileInfo(downloads).isSymLink();
}
} // namespace

bool Updater::startUpdateFixProcess(const QString &fromKey)
{
    // The report starts with what the view holds now: the caller's own opening lines.
    fixReport.clear();
    fixReportFrom = 0;
    fixUpdateRunning = true;
    const bool result = runFixUpdate(fromKey);
    collectFixReport();
    fixUpdateRunning = false;
    return result;
}

bool Updater::runFixUpdate(const QString &fromKey)
{
    if (cancelled)
        return false;
    FixSelection selection;
    const bool selected = selectFixPatches(fromKey, selection);
    if (selection.isEmpty())
        return selected;
    const int count = selection.size();
    report(Log::Game, tr("Найдено обновлений игры: %1").arg(count));
    // However the road ends from here on, the bar says how, not which phase it was in nor how
    // an earlier road ended.
    enum class Outcome { Done, Refused, Failed };
    const auto showOutcome = [this](Outcome outcome) {
        setProgressFormat(outcome == Outcome::Done      ? tr("Обновление завершено")
                              : outcome == Outcome::Refused ? tr("Обновление отменено")
                                                            : tr("Обновление не завершено"));
        return outcome == Outcome::Done;
    };
    if (!prepareDownloadsFolder(gameRoot)) {
        report(Log::Game, tr("Не удалось подготовить папку загрузки обновлений"));
        return showOutcome(Outcome::Failed);
    }

    // No game file is touched before every archive is in and verified, and the main window
    // has agreed to the files they replace.
    deferApply = true;
    QList<PendingFix> pending;
    QString attempt;
    const auto finish = [&](Outcome outcome) {
        deferApply = false;
        for (const PendingFix &fix : qAsConst(pending))
            FileOps::removeFile(fix.archivePath);
        if (!attempt.isEmpty())
            FileOps::removeFile(attempt);
        return showOutcome(outcome);
    };

    const QString failedLine = tr(
        "⚠️ Патч %1 не загружен с сервера %2, пробуем следующий");
    QStringList files;
    for (int position = 0; position < count; ++position) {
        if (cancelled)
            return finish(Outcome::Failed);
        const QString &key = selection.at(position).first;
        const s_game_version &version = selection.at(position).second;
        report(Log::Game,
               downloadLine(tr("Загрузка обновления игры %1/%2: v%3.%4.%5.%6"), position, count, version));
        bool delivered = false;
        for (const s_updater *record : qAsConst(fixRequests)) {
            for (int server = 0; server < record->urls.size() && !delivered; ++server) {
                attempt = attemptPath(gameRoot, position);
                const ArchiveAttempt outcome =
                    downloadArchive(*record, server, key, attempt, position, count);
                if (outcome == ArchiveAttempt::Cancelled)
                    return finish(Outcome::Failed);

                QStringList patchFiles;
                QString message;
                if (outcome == ArchiveAttempt::Delivered
                    && inspectFixArchive(gameRoot, downloadedFilePath, downloadedFileHeaders, patchFiles,
                                         &message, true)) {
                    pending.append({version, downloadedFilePath, downloadedFileHeaders});
                    attempt.clear();
                    files += patchFiles;
                    delivered = true;
                    break;
                }
                if (message.isEmpty())
                    message = failedLine.arg(key).arg(server);
                report(Log::Game, message);
                FileOps::removeFile(attempt);
                attempt.clear();
            }
        }
        if (!delivered) {
            report(
                Log::Game,
                tr("⚠️ Не удалось получить и проверить патч %1").arg(key));
            return finish(Outcome::Failed);
        }
    }

    deferApply = false;
    if (beforeApplyFix && !beforeApplyFix(files)) {
        report(Log::Game, tr("Обновление игры отменено до замены файлов"));
        return finish(Outcome::Refused);
    }
    for (const PendingFix &fix : qAsConst(pending)) {
        if (cancelled)
            return finish(Outcome::Failed);
        downloadedFilePath = fix.archivePath;
        downloadedFileHeaders = fix.headers;
        // Set first: the log that an applied patch renders shows the version it brought. A
        // patch that did not go in changed nothing, so the version goes back.
        const s_game_version before = currentGameVersion;
        setCurVersionFix(fix.version);
        if (!parseFixFiles()) {
            setCurVersionFix(before);
            report(Log::Game, tr("❌ Обновление игры остановлено из-за ошибки применения патча"));
            return finish(Outcome::Failed);
        }
    }
    finish(Outcome::Done);
    report(Log::Game, tr("✅ Процесс обновления игры завершен. Версия: %1").arg(gameVersionText));
    return true;
}
