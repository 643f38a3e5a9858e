#pragma once

// A main window test with mods: the fixture's world, the engine the window creates watched
// (its results and catalog statuses, and every request of the mod service, in one order), and
// mods that go in through that engine, as the library window installs them.

#include "app/mainwindow.h"
#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "tests/support/eventwait.h"
#include "tests/support/mainwindowfixture.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/modreleases.h"
#include "ui/clickablelabel.h"

#include <QList>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVector>

class MainWindowWorld : public MainWindowFixture
{
public:
    struct Result
    {
        QString slug;
        bool success;
        QString message;
    };

    // A release of the mod for the fixture's game 1.0.0.5: a file of its own
    // ("Program/<slug>.txt"), then the files given.
    static ModReleases::Release modRelease(const QString &slug, const QString &name, const QString &version,
                                           ModReleases::Files files = {})
    {
        files.prepend({QStringLiteral("Program/%1.txt").arg(slug),
                       QStringLiteral("%1 %2\n").arg(slug, version).toUtf8()});
        ModReleases::Release release =
            ModReleases::release(version, files, QStringLiteral("%1-%2.zip").arg(slug, version), slug);
        release.entry.insert("name", name);
        release.entry.insert("game_version", "1.0.0.5");
        return release;
    }

    static QByteArray manifestPath(const QString &slug)
    {
        return "/mods/manifest/" + slug.toUtf8() + ".json";
    }

    explicit MainWindowWorld(Translator::availableLanguages language = Translator::langRussian)
        : MainWindowFixture(language)
    {
        QObject::connect(
            &service.server, &HttpTestServer::requestReceived, &service.server,
            [this](const HttpTestRequest &request) { events.append(QString::fromUtf8(request.path)); });
    }

    // The window, its engine's results and catalog statuses recorded.
    MainWindow &startWatched()
    {
        MainWindow &window = start();
        mods = MainWindowTestPeer::mods(window);
        QObject::connect(mods, &Mods::operationFinished, mods,
                         [this](const QString &slug, bool success, const QString &message) {
                             events.append(QStringLiteral("finished ") + slug);
                             results.append({slug, success, message});
                         });
        QObject::connect(mods, &Mods::catalogStatus, mods,
                         [this](const QString &message) { catalogStatuses.append(message); });
        return window;
    }

    // The window, with the first answer of the catalog in.
    MainWindow &startWithCatalog()
    {
        MainWindow &window = startWatched();
        waitUntil([this] { return !catalogStatuses.isEmpty(); });
        return window;
    }

    // A catalog refresh that found the service's catalog current.
    bool refreshCatalog()
    {
        const int before = catalogStatuses.size();
        mods->refreshCatalog();
        return waitUntil([&] { return catalogStatuses.size() > before; }) && catalogStatuses.last().isEmpty();
    }

    // Installs or updates through the engine, as the library window does; true when it went in.
    bool run(void (Mods::*operation)(const QString &), const QString &slug)
    {
        const int before = results.size();
        (mods->*operation)(slug);
        return waitUntil([&] { return results.size() > before; }, 20000) && results.last().slug == slug
            && results.last().success;
    }
    bool install(const QString &slug) { return run(&Mods::install, slug); }

    // The start-up check as main runs it, the catalog's first answer already in: the change
    // logs come, the gate opens, the launcher is up to date, automatic updates may go.
    static bool passStartUpCheck(MainWindow &window)
    {
        window.checkUpdate();
        return MainWindowTestPeer::startupGate(window).isOpen()
            && MainWindowTestPeer::automaticUpdates(window).isAllowed();
    }

    // The boxes shown with this title, in order.
    QVector<MarineUi::ShownMessage> shownTitled(const QString &title) const
    {
        QVector<MarineUi::ShownMessage> found;
        for (const MarineUi::ShownMessage &shown : messages.shown()) {
            if (shown.title == title)
                found.append(shown);
        }
        return found;
    }

    ModsWindow *library() const { return window->findChild<ModsWindow *>(); }

    // The library window as the mods button opens it, its catalog check ended.
    bool openLibrary()
    {
        emit widget<ClickableLabel>("modsButton")->clicked();
        return library() && waitUntil([this] {
                   return library()->findChild<QPushButton *>(QStringLiteral("refreshButton"))->isEnabled();
               });
    }

    int requestsTo(const QByteArray &path) const { return service.server.requestsTo(path).size(); }

    Mods *mods = nullptr;
    QStringList events; // request paths and "finished <slug>", in order
    QList<Result> results;
    QStringList catalogStatuses;
};
