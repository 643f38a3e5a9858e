#include "updater/updater.h"

#include "translate/webtranslator.h"
#include "updater/changelogindex.h"
#include "updater/updateservice.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>
#include <memory>

using Look = ReportDocument::Look;

namespace {
// Only the newest entries are worth the wait for a machine translation.
constexpr int kTranslatedEntries = 10;
// How long the reading or the rendering of a log holds the event loop at most before it lets
// the loop run: far below what a player notices as a stall.
constexpr qint64 kRenderingSlice = 30;
// How many members of a log are read between two looks at the clock.
constexpr int kChangeLogMembersPerStep = 256;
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
    // Asked again after every wait: a box, a translation wait or a pause for the event loop
    // runs the event loop, and the window may take the view with it meanwhile.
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
    const auto goesOn = [&] { return shown() && !superseded(); };

    // Read before the view is touched: until the whole log is read, the view keeps what it
    // showed, and a rendering that stops meanwhile leaves it so. A cancelled updater still
    // renders the heading and the status line, as without a wait.
    ChangeLogIndex index(game ? gameChangeLog : launcherChangeLog);
    if (!readChangeLog(index, goesOn))
        return;

    if (game) {
        // The report of a running game update makes way for the log: kept, for the end.
        collectFixReport();
        fixReportFrom = -1;
    }
    output->renderingStarted(log);

    clearLog(log);
    writeParagraph(log, changeLogHeading(), Look::Title, true, Qt::AlignHCenter);

    const QVector<ChangeLogIndex::Entry> &entries = index.newestFirst();
    const QString &versionText = game ? gameVersionText : launcherVersionText;
    if (entries.isEmpty())
        writeParagraph(log, tr("⚠️Текущая версия: %1").arg(versionText));

    // A newer entry that breaks compatibility cannot be patched across, whatever lies above it.
    int incompatible = -1;
    if (game) {
        const auto found =
            std::find_if(entries.cbegin(), entries.cend(), [this](const ChangeLogIndex::Entry &entry) {
                return entry.breakDown && entry.version > currentGameVersion;
            });
        if (found != entries.cend()) {
            incompatible = int(found - entries.cbegin());
            writeParagraph(log, tr("❌ Обновление невозможно: обнаружена несовместимая новая версия игры.\n"));
        }
    }
    const bool compatible = incompatible < 0;

    bool boxShown = false;
    // The box about an incompatible version comes with its entry, or where the log stops
    // showing entries when that one is older than every entry shown.
    const auto showIncompatibleBox = [&] {
        boxShown = true;
        alert(UpdaterOutput::Alert::Critical, QString(),
              tr("Обнаружена новая версия игры, которая несовместима с текущей.\nТекущая версия больше не "
                 "поддерживается. Обновления для текущей версии выходить не будут.\nСкачайте новую версию "
                 "по ссылкам %1, ВКонтакте или Discord")
                  .arg(UpdateService::webSiteBase().host()));
        return shown() && !superseded();
    };
    bool translatorUnreachable = false;
    const int shownEntries = qMin(entries.size(), kShownChangeLogEntries);
    QElapsedTimer slice;
    slice.start();
    int position = 0;
    for (; position < shownEntries && goesOn() && !cancelled; ++position) {
        const ChangeLogIndex::Entry &indexed = entries.at(position);
        const QJsonObject entry = index.entryObject(indexed);
        const s_game_version version = entryVersion(entry);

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
                else if (!indexed.breakDown)
                    launcherUpdateAvailable = true;
            }
        }

        if (position == incompatible && !boxShown && !showIncompatibleBox())
            return;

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

        // Long logs go in pieces, the event loop running between them: the window stays live
        // and timers (the start-up gate's deadline among them) fire while the view fills.
        if (slice.elapsed() >= kRenderingSlice) {
            letEventsRun();
            if (!shown() || superseded())
                return;
            slice.restart();
        }
    }
    if (!shown() || superseded())
        return;
    if (position == shownEntries && shownEntries < entries.size()) {
        if (incompatible >= shownEntries && !boxShown && !showIncompatibleBox())
            return;
        writeParagraph(log, tr("Более старые записи не показаны: %1").arg(entries.size() - shownEntries));
    }

    // What a running game update reports from now on comes below the log.
    if (game)
        fixReportFrom = gameLog.lineCount();
    output->renderingFinished(log);
}

bool Updater::readChangeLog(ChangeLogIndex &index, const std::function<bool()> &goesOn)
{
    QElapsedTimer slice;
    slice.start();
    while (!index.readMore(kChangeLogMembersPerStep)) {
        if (slice.elapsed() < kRenderingSlice)
            continue;
        letEventsRun();
        if (!goesOn())
            return false;
        slice.restart();
    }
    return goesOn();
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
