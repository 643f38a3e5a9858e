#pragma once

// The world of a mod window test: a game folder, the mod
// service on 127.0.0.1, the real engine over both, its library window, and a scripted answer
// for every box.

#include "core/servicerequest.h"
#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "tests/support/eventwait.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modservice.h"
#include "tests/support/modswindowtestpeer.h"
#include "ui/marineui.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <memory>

// True once the engine has no request of its own in flight: the window asks for the detail
// of the row it selects as soon as it opens, and the engine may fetch the catalog after it.
inline bool waitForEngineIdle(const Mods &mods)
{
    return waitUntil([&mods] { return mods.findChildren<ServiceRequest *>().isEmpty(); });
}

// Installed entries as the engine records them, for crafted states.
namespace WindowEntries {

// A catalog mod.
inline QJsonObject installedMod(const QString &version = QStringLiteral("1.0"),
                                const QString &gameVersion = QStringLiteral("1.5"))
{
    return QJsonObject {{"version", version}, {"game_version", gameVersion}, {"requires_new_game", false}};
}

// A mod from a local ZIP archive.
inline QJsonObject localMod()
{
    return QJsonObject {{"source", "local"},          {"version", "unknown"}, {"game_version", "unknown"},
                        {"requires_new_game", false}, {"name", "Local"},      {"author", "Me"},
                        {"description", "Mine"}};
}

} // namespace WindowEntries

class ModsWindowFixture
{
public:
    ModsWindowFixture()
        : catalogUrl(service.catalogUrl())
    {
    }

    // A catalog cache of the service's catalog, as an earlier run left it.
    void cacheCatalog() const
    {
        game.writeFile(QStringLiteral(".zel-mods/catalog.json"), QJsonDocument(service.catalog).toJson());
        game.writeFile(QStringLiteral(".zel-mods/catalog.source"), catalogUrl.toEncoded());
    }

    // The installed mods as an earlier run recorded them (slug -> installed entry), without
    // files of their own: enough for every question about versions and status.
    void recordInstalled(const QJsonObject &installed) const
    {
        QJsonObject entries;
        for (auto it = installed.begin(); it != installed.end(); ++it) {
            QJsonObject entry = it.value().toObject();
            entry.insert(QStringLiteral("files"), QJsonArray());
            entries.insert(it.key(), entry);
        }
        const QJsonObject state {{"format", 1}, {"mods", entries}};
        game.writeFile(QStringLiteral(".zel-mods/state.json"), QJsonDocument(state).toJson());
    }

    // Mods marked new or updated and comments ("comment:<id>") left unread by an earlier
    // updates answer.
    void recordUnread(const QStringList &newSlugs, const QStringList &updatedSlugs,
                      const QStringList &unreadComments = QStringList()) const
    {
        QJsonObject feed;
        for (const QString &slug : newSlugs + updatedSlugs)
            feed.insert(slug, QJsonObject {{"version", "1.0"}});
        const QJsonObject state {{"format", 1},
                                 {"source", QString::fromLatin1(catalogUrl.toEncoded())},
                                 {"mods", feed},
                                 {"new", QJsonArray::fromStringList(newSlugs)},
                                 {"updated", QJsonArray::fromStringList(updatedSlugs)},
                                 {"unread_comments", QJsonArray::fromStringList(unreadComments)}};
        game.writeFile(QStringLiteral(".zel-mods/updates.json"), QJsonDocument(state).toJson());
    }

    // The engine as at a launcher start, and the library window over it; every catalog
    // status is recorded.
    void start()
    {
        mods = std::make_unique<Mods>(catalogUrl, game.path());
        mods->setRequestTimings(requestTimings);
        QObject::connect(mods.get(), &Mods::catalogStatus, mods.get(),
                         [this](const QString &message) { catalogStatuses.append(message); });
        window = std::make_unique<ModsWindow>(mods.get());
    }

    bool waitForCatalogStatuses(int count)
    {
        return waitUntil([this, count] { return catalogStatuses.size() >= count; });
    }

    template<typename Widget>
    Widget *widget(const char *objectName) const
    {
        return window->findChild<Widget *>(QLatin1String(objectName));
    }

    TestGameFolder game;
    TestModService service;
    // The engine's catalog URL: the service's, unless a test gives it a query.
    QUrl catalogUrl;
    // What the engine start() makes sends its requests and its windows' with.
    ServiceRequest::Timings requestTimings;
    MarineUi::ScriptedMessages messages;
    std::unique_ptr<Mods> mods;
    std::unique_ptr<ModsWindow> window; // goes before the engine it is connected to
    QStringList catalogStatuses;
};
