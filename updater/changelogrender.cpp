#include "updater/updater.h"

#include "translate/webtranslator.h"
#include "updater/updateservice.h"

#include <QJsonObject>

#include <algorithm>
#include <memory>

using Look = ReportDocument::Look;

namespace {
// Only the newest entries are worth the wait for a machine translation.
constexpr int kTranslatedEntries = 10;
const QString kSeparator = QStringLiteral("=====================\n");
} // namespace

void Updater::refreshCLFix()
{
    renderChangeLog(true);
}

void Updater::refreshCLLauncher()
{
    renderChangeLog(false);
}

QString Updater::changeLogHeading()
{
    return tr("zelmora.ru\n");
}

void Updater::renderChangeLog(bool game)
{
    // Asked again after every wait: a box or a translation wait runs the event loop, and the
    // window may take the view with it meanwhile.
    const Log log = game ? Log::Game : Log::Launcher;
    const auto shown = [this, log] { return showsLog(log); };
    if (!shown())
        return;
    // A box or a translation wait runs the event loop, where a language switch may start this
    // log's rendering again. The newer one rebuilds the view from scratch; this one stops at
    // its next step and writes nothing more, or both would fill one view.
    quint64 &latest = game ? gameRendering : launcherRendering;
    const quint64 rendering = ++latest;
    const auto superseded = [&latest, rendering] { return latest != rendering; };
    if (game) {
        // The report of a running game update makes way for the log: kept, for the end.
        collectFixReport();
        fixReportFrom = -1;
    }
    output->renderingStarted(log);

    clearLog(log);
    writeParagraph(log, changeLogHeading(), Look::Title, true, Qt::AlignHCenter);

    const QJsonObject entries = changeLogObject(game ? gameChangeLog : launcherChangeLog);
    QStringList keys = changeLogKeysAscending(entries);
    std::reverse(keys.begin(), keys.end());
    const QString &versionText = game ? gameVersionText : launcherVersionText;
    if (keys.isEmpty())
        writeParagraph(log, tr("⚠️Текущая версия: %1").arg(versionText));

    // A newer entry that breaks compatibility cannot be patched across, whatever lies above it.
    bool compatible = true;
    if (game) {
        for (const QString &key : qAsConst(keys)) {
            const QJsonObject entry = entries.value(key).toObject();
            if (entry.value(QStringLiteral("break_down")).toBool()
                && entryVersion(entry) > currentGameVersion) {
                writeParagraph(log,
                               tr("❌ Обновление невозможно: обнаружена несовместимая новая версия игры.\n"));
                compatible = false;
                break;
            }
        }
    }

    bool boxShown = false;
    bool translatorUnreachable = false;
    for (int position = 0; position < keys.size() && shown() && !cancelled && !superseded(); ++position) {
        const QJsonObject entry = entries.value(keys.at(position)).toObject();
        const s_game_version version = entryVersion(entry);
        const bool breakDown = entry.value(QStringLiteral("break_down")).toBool();

        if (position == 0) {
            // The game is up to date unless the entry is newer; the launcher only when they are
            // the same, so that a player running a launcher newer than the log is told so.
            const bool upToDate = game ? version <= currentGameVersion : version == currentLauncherVersion;
            writeParagraph(
                log,
                (upToDate ? tr("✅Текущая версия: %1") : tr("⚠️Текущая версия: %1"))
                    .arg(versionText));
            if (game) {
                lastGameVersion = version;
                gameUpdateAvailable = !upToDate && compatible;
            } else {
                lastLauncherVersion = version;
                // Only a newer launcher is an update: an older newest entry offered one that
                // the update then could not find.
                if (version <= currentLauncherVersion)
                    launcherUpdateAvailable = false;
                else if (!breakDown)
                    launcherUpdateAvailable = true;
            }
        }

        if (game && breakDown && version > currentGameVersion && !boxShown) {
            boxShown = true;
            alert(
                UpdaterOutput::Alert::Critical, QString(),
                tr("Обнаружена новая версия игры, которая несовместима с текущей.\nТекущая версия больше не "
                   "поддерживается. Обновления для текущей версии выходить не будут.\nСкачайте новую версию "
                   "по ссылкам %1, ВКонтакте или Discord")
                    .arg(UpdateService::webSiteBase().host()));
            if (!shown() || superseded())
                return;
        }

        const QJsonObject versionObject = entry.value(QStringLiteral("version")).toObject();
        writeParagraph(log, versionObject.value(QStringLiteral("version_str")).toString(), Look::Title);
        if (game) {
            if (entry.value(QStringLiteral("new_game")).toBool())
                writeParagraph(log, tr("Нужна новая игра"), Look::NewGame);
            else
                writeParagraph(log, tr("Новая игра не нужна"), Look::NoNewGame);
        }
        appendEntryText(log, entry, position, translatorUnreachable, superseded);
        if (!shown() || superseded())
            return;
        writeParagraph(log, kSeparator);
    }
    if (!shown() || superseded())
        return;

    // What a running game update reports from now on comes below the log.
    if (game)
        fixReportFrom = gameLog.lineCount();
    output->renderingFinished(log);
}

void Updater::collectFixReport()
{
    if (!fixUpdateRunning || fixReportFrom < 0 || !showsLog(Log::Game))
        return;
    if (!gameLog.isEmpty())
        fixReport.append(gameLog.linesFrom(fixReportFrom));
    fixReportFrom = gameLog.lineCount();
}

void Updater::appendEntryText(Log log, const QJsonObject &entry, int position, bool &translatorUnreachable,
                              const std::function<bool()> &superseded)
{
    const QString russian = entry.value(QStringLiteral("text")).toString();
    if (language == kRussian) {
        writeParagraph(log, russian);
        return;
    }
    const QString english = entry.value(QStringLiteral("text_en")).toString();
    if (!english.isEmpty()) {
        writeParagraph(log, english);
        return;
    }
    if (position >= kTranslatedEntries)
        return;
    if (translatorUnreachable) {
        // What a failed translation would have left, without waiting for the same failure.
        writeParagraph(log, QString());
        return;
    }

    std::unique_ptr<WebTranslator> translator(new WebTranslator);
    translator->setRequestTimings(requestTimings);
    bool done = false;
    const QMetaObject::Connection finished = connect(
        translator.get(), &WebTranslator::finished, translator.get(),
        [&] {
            // An error leaves the translation empty: an empty paragraph, as for a text that
            // did not come. Only a service that was not reached at all is not asked again:
            // one that answered an error may well take the next entry.
            if (showsLog(log) && !superseded())
                writeParagraph(log, translator->translation());
            if (translator->error() == WebTranslator::TransportFailed)
                translatorUnreachable = true;
            done = true;
        },
        Qt::DirectConnection);
    translator->translate(russian, WebTranslator::Google, WebTranslator::English, WebTranslator::Auto,
                          WebTranslator::Auto);
    waitWhile([&done, &superseded] { return !done && !superseded(); });
    // A translation still running (cancelled) ends silently.
    disconnect(finished);
}
