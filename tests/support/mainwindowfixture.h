#pragma once

// The world of a main window test: a game folder, with its language file and version header,
// that the window is made over; the mod service and the update service on 127.0.0.1 named by
// the environment, so neither the engine nor the updater the window creates asks anything
// else; a scripted answer for every box.

#include "app/mainwindow.h"
#include "core/servicelimits.h"
#include "core/servicerequest.h"
#include "tests/support/fakeupdateservice.h"
#include "tests/support/gamefolder.h"
#include "tests/support/mainwindowtestpeer.h"
#include "tests/support/modservice.h"
#include "ui/marineui.h"
#include "ui/translator.h"

#include <QByteArray>

#include <memory>

class MainWindowFixture
{
public:
    static constexpr const char *kCatalogUrlVariable = "ZEL_MODS_CATALOG_URL";
    static constexpr const char *kUpdaterUrlVariable = "ZEL_TEST_UPDATER_URL";
    // The version 1.0.0.5 of "01.01.2026", as the game writes it.
    static QByteArray versionHeader()
    {
        return QByteArrayLiteral("#define VERSION_MAJOR 1\r\n"
                                 "#define VERSION_MINOR 0\r\n"
                                 "#define VERSION_PATH 0\r\n"
                                 "#define VERSION_FIX 5\r\n"
                                 "#define VERSION_DATE \"01.01.2026\"\r\n"
                                 "#define MOD_BETTATESTMODE \"Off\"\r\n");
    }

    explicit MainWindowFixture(Translator::availableLanguages language = Translator::langRussian)
        : hadCatalogUrl(qEnvironmentVariableIsSet(kCatalogUrlVariable))
        , previousCatalogUrl(qgetenv(kCatalogUrlVariable))
        , hadUpdaterUrl(qEnvironmentVariableIsSet(kUpdaterUrlVariable))
        , previousUpdaterUrl(qgetenv(kUpdaterUrlVariable))
    {
        setLanguage(language);
        game.writeFile(QStringLiteral("Program/_mod_on_off.h"), versionHeader());
        qputenv(kCatalogUrlVariable, service.catalogUrl().toEncoded());
        updates.listen();
        qputenv(kUpdaterUrlVariable, updates.baseUrl().toEncoded());
        // The game and the launcher as their logs' newest entries: nothing to update. Both
        // languages written, so that no English window asks a translation service.
        updates.setChangeLog(FakeUpdateService::GameLog,
                             {FakeChangeLogEntry(5)
                                  .version(1, 0, 0, 5)
                                  .date("01.01.2026")
                                  .text("Игра 1.0.0.5")
                                  .textEn("Game 1.0.0.5")});
        updates.setChangeLog(FakeUpdateService::LauncherLog,
                             {FakeChangeLogEntry(4)
                                  .version(1, 5, 5, 1)
                                  .date("11.10.2026")
                                  .text("Лаунчер 1.5.5.1")
                                  .textEn("Launcher 1.5.5.1")});
    }

    ~MainWindowFixture()
    {
        window.reset();
        restore(kCatalogUrlVariable, hadCatalogUrl, previousCatalogUrl);
        restore(kUpdaterUrlVariable, hadUpdaterUrl, previousUpdaterUrl);
    }

    // The language the next window starts in, stored in the game's language file.
    void setLanguage(Translator::availableLanguages language) const
    {
        game.writeFile(QStringLiteral("RESOURCE/INI/texts/language.ini"),
                       language == Translator::langEnglish ? "defaultLanguage = english\r\n"
                                                           : "defaultLanguage = russian\r\n");
    }

    MainWindow &start()
    {
        window = std::make_unique<MainWindow>(game.path(), requestTimings, startupGateDeadline);
        return *window;
    }

    template<typename Widget>
    Widget *widget(const char *objectName) const
    {
        return window->findChild<Widget *>(QLatin1String(objectName));
    }

    TestGameFolder game;
    TestModService service;
    FakeUpdateService updates;
    MarineUi::ScriptedMessages messages;
    // What the window start() makes waits with: for its requests (its updater's, its engine's
    // and its mod windows') and for its start-up gate.
    ServiceRequest::Timings requestTimings;
    int startupGateDeadline = ServiceLimits::kStartupGateDeadline;
    std::unique_ptr<MainWindow> window;

private:
    static void restore(const char *variable, bool wasSet, const QByteArray &value)
    {
        if (wasSet)
            qputenv(variable, value);
        else
            qunsetenv(variable);
    }

    bool hadCatalogUrl;
    QByteArray previousCatalogUrl;
    bool hadUpdaterUrl;
    QByteArray previousUpdaterUrl;
};
