#include "updater/updater.h"

#include "updater/filedownloader.h"

#include <QProgressBar>

QString Updater::s_game_version::text() const
{
    return QStringLiteral("v%1 (%2)\n").arg(toString(), date);
}

QString Updater::downloadLine(const QString &text, int position, int count, const s_game_version &version)
{
    return text.arg(position + 1)
        .arg(count)
        .arg(version.major)
        .arg(version.minor)
        .arg(version.path)
        .arg(version.fix);
}

void Updater::setCurVersionFix(const s_game_version &version)
{
    currentGameVersion = version;
    gameVersionText = version.text();
}

void Updater::setCurVersionLaunch(const s_game_version &version)
{
    currentLauncherVersion = version;
    launcherVersionText = version.text();
}

void Updater::setCurrentLang(Translator::availableLanguages lang)
{
    language = lang;
}

bool Updater::setGameTextWidget(QTextEdit *view)
{
    if (!view)
        return false;
    gameTextWidget = view;
    return true;
}

bool Updater::setLaunchTextWidget(QTextEdit *view)
{
    if (!view)
        return false;
    launchTextWidget = view;
    return true;
}

bool Updater::setGameProgressWidget(QProgressBar *bar)
{
    if (!bar)
        return false;
    gameProgressWidget = bar;
    // The bar as the connection's context: a bar that goes first is forgotten, not written to.
    QObject::connect(downloader, &FileDownloader::progressChanged, bar, [bar](int value, int maximum) {
        bar->setMaximum(maximum);
        bar->setValue(value);
    });
    return true;
}

void Updater::setBeforeApplyFix(std::function<bool(const QStringList &)> callback)
{
    beforeApplyFix = std::move(callback);
}
