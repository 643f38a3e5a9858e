/*
 * Builds the updater's table of six requests, picks the servers each may ask, and passes logs and
 * progress to the output. The constructor ties the downloader's signals to the reply slots, fills
 * the table by id, and sets the URLs from either a test server or the regular list. Logs and
 * progress are stored here before the output hears of them, so they stay complete with no output
 * set. Cancelling sets one flag and stops the downloader.
 */
#include "updater/updater.h"

#include "core/digest.h"
#include "core/gamelayout.h"
#include "updater/filedownloader.h"
#include "updater/updateservice.h"

#include <QSettings>

namespace {
const QString &kLauncherSettingsFile = GameLayout::kLauncherSettings;
const QString kTestServerKey = QStringLiteral("TestUpdaterUrl");
const char kTestServerVariable[] = "ZEL_TEST_UPDATER_URL";

// The local test server's address as written: the environment, when it has the variable at
// all, speaks over launcher.ini.
QString testServerText(const QString &gameRoot)
{
    if (qEnvironmentVariableIsSet(kTestServerVariable))
        return qEnvironmentVariable(kTestServerVariable);
    // A missing file or key gives an empty string; UpdateService::testServerOverride() decides
    // whether the text is a usable server.
    return QSettings(GameLayout::path(gameRoot, kLauncherSettingsFile), QSettings::IniFormat)
        .value(kTestServerKey)
        .toString();
}
} // namespace

// Shared by every Updater of the process; constructing a new one does not reset it.
int Updater::err_cnt = 0;

Updater::Updater(const QString &gameRoot)
    : gameRoot(gameRoot)
    , downloader(new FileDownloader(QUrl()))
{
    connect(downloader, &FileDownloader::downloaded, this, &Updater::endOfDownload);
    connect(downloader, &FileDownloader::errorOccurred, this, &Updater::downloadError);
    connect(downloader, &FileDownloader::fileDownloadedWithHeaders, this,
            &Updater::fileDownloadedWithHeaders);
    connect(downloader, &FileDownloader::progressChanged, this, &Updater::setProgress);

    // The order must follow the request ids, as id n takes handlers[n - 1]: id 3 gets parseFixCL.
    // A swapped pair would parse one reply as another.
    const Handler handlers[] = {&Updater::parseFixCLNum, &Updater::parseLauncherCLNum,
                                &Updater::parseFixCL,    &Updater::parseLauncherCL,
                                &Updater::parseFixFiles, &Updater::parseLauncherFiles};
    for (int id = UpdateService::kFirstRequest; id <= UpdateService::kLastRequest; ++id) {
        s_updater &record = requests[id - 1];
        record.id = id;
        record.handler = handlers[id - 1];
    }
    // These lists point into the requests array itself, so its records must stay where they are
    // for the life of the object.
    numberRequests = {&requests[0], &requests[1]};
    changeLogRequests = {&requests[2], &requests[3]};
    fixRequests = {&requests[4]};
    launcherRequests = {&requests[5]};

    const QUrl testServer = UpdateService::testServerOverride(testServerText(gameRoot));
    // A valid test server replaces the whole server list; it is not merely asked first.
    if (testServer.isValid())
        setServerBases({testServer});
    else
        setServerBases(UpdateService::serverBases(GameLayout::serverPriority(gameRoot)));
    // Taken only after the URLs are set, in id order, because setServerBases() looks the lists up
    // by id - 1.
    for (const s_updater &record : requests)
        constructedUrls.append(record.urls);
}

Updater::~Updater()
{
    // The flag is set before cancel(), so that whatever the downloader signals while stopping
    // meets an updater already cancelled. The downloader has no parent and is deleted here.
    cancelled = true;
    currentRequest = 0;
    downloader->cancel();
    delete downloader;
}

void Updater::cancelUpdate()
{
    cancelled = true;
    currentRequest = 0;
    downloader->cancel();
}

void Updater::setRequestTimings(const ServiceRequest::Timings &timings)
{
    requestTimings = timings;
    downloader->setRequestTimings(timings);
}

QString Updater::gameFile(const QString &relative) const
{
    return GameLayout::path(gameRoot, relative);
}

QByteArray Updater::fileChecksum(const QString &path)
{
    // Digest gives 32 hex characters, which become the 16 raw bytes callers compare.
    return QByteArray::fromHex(Digest::hexOfFile(Digest::Md5, path));
}

void Updater::setServerBases(const QList<QUrl> &bases)
{
    for (s_updater &record : requests) {
        if (bases.isEmpty()) {
            record.urls = constructedUrls.value(record.id - 1);
            continue;
        }
        record.urls.clear();
        const bool archive =
            record.id == UpdateService::FixArchive || record.id == UpdateService::LauncherArchive;
        for (const QUrl &base : bases) {
            // A base that may not deliver archives is left out of those two records only. Their
            // lists can therefore be shorter, even empty, and the same index need not mean the
            // same server in two records.
            if (!archive || UpdateService::isArchiveSource(base))
                record.urls.append(UpdateService::requestUrl(base, UpdateService::requestPath(record.id)));
        }
    }
}

QList<QUrl> Updater::requestUrls(int id) const
{
    const s_updater *record = requestRecord(id);
    return record ? record->urls : QList<QUrl>();
}

Updater::s_updater *Updater::requestRecord(int id)
{
    // The range test matters because currentRequest also takes 0 and 7, which have no record: they
    // give null, not an element outside the array.
    return id >= UpdateService::kFirstRequest && id <= UpdateService::kLastRequest ? &requests[id - 1]
                                                                                   : nullptr;
}

const Updater::s_updater *Updater::requestRecord(int id) const
{
    // The cast is sound: the other overload only reads, and its result goes out as a pointer to
    // const.
    return const_cast<Updater *>(this)->requestRecord(id);
}

bool Updater::runHandler(s_updater &record)
{
    // A record without a handler counts as failed.
    return record.handler && (this->*record.handler)();
}

void Updater::setOutput(UpdaterOutput *output)
{
    // Nothing is replayed: a new output hears only of what follows, and finds earlier paragraphs
    // through logDocument().
    this->output = output;
}

void Updater::setProgressFormat(const QString &format)
{
    if (output)
        output->progressFormatChanged(format);
}

void Updater::setProgress(int value, int maximum)
{
    progressValue = value;
    progressMaximum = maximum;
    if (output)
        output->progressChanged(value, maximum);
}

void Updater::stepProgress()
{
    // At 0 of 0 or 5 of 5 nothing is sent; at 4 of 5 the step gives 5.
    if (progressValue < progressMaximum)
        setProgress(progressValue + 1, progressMaximum);
}

void Updater::alert(UpdaterOutput::Alert kind, const QString &title, const QString &text)
{
    if (output)
        output->alert(kind, title, text);
}

void Updater::report(Log log, const QString &line)
{
    // Every line is a paragraph of its own, in the look of the status lines whatever line the
    // cursor of the view stands on.
    writeParagraph(log, line);
}

void Updater::clearLog(Log log)
{
    (log == Log::Game ? gameLog : launcherLog).clear();
    if (output)
        output->logCleared(log);
}

void Updater::writeParagraph(Log log, const QString &text, ReportDocument::Look look, bool bold,
                             Qt::Alignment alignment)
{
    // The log takes the paragraph before the output is told, so an output that reads logDocument()
    // in its callback finds it there.
    const ReportDocument::Paragraph paragraph {text, look, bold, alignment};
    (log == Log::Game ? gameLog : launcherLog).append(paragraph);
    if (output)
        output->paragraphAdded(log, paragraph);
}
