#pragma once

// The world of a mod window test: a game folder that is the working directory, the mod
// service on 127.0.0.1, the real engine over both, its library window, and a scripted answer
// for every box.

#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "tests/support/currentdir.h"
#include "tests/support/eventwait.h"
#include "tests/support/gamefolder.h"
#include "tests/support/modservice.h"
#include "tests/support/modswindowtestpeer.h"
#include "ui/marineui.h"

#include <QJsonDocument>
#include <QStringList>

#include <memory>

class ModsWindowFixture
{
public:
    ModsWindowFixture()
        : current(game.path())
    {
    }

    // A catalog cache of the service's catalog, as an earlier run left it.
    void cacheCatalog() const
    {
        game.writeFile(QStringLiteral(".zel-mods/catalog.json"), QJsonDocument(service.catalog).toJson());
        game.writeFile(QStringLiteral(".zel-mods/catalog.source"), service.catalogUrl().toEncoded());
    }

    // The engine as at a launcher start, and the library window over it; every catalog
    // status is recorded.
    void start()
    {
        mods = std::make_unique<Mods>(service.catalogUrl(), game.path());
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
    MarineUi::ScriptedMessages messages;
    std::unique_ptr<Mods> mods;
    std::unique_ptr<ModsWindow> window; // goes before the engine it is connected to
    QStringList catalogStatuses;

private:
    CurrentDir current;
};
