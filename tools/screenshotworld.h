#pragma once

#include "ui/marineui.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class DemoContent;
class DemoServices;
class MainWindow;
class Mods;
class ModsWindow;
class Translator;
class QWidget;

// What one picture of zel-screenshots is taken in: a fresh sample game in a temporary folder,
// which is the working folder as it is for the launcher; the interface language stored in the
// game's language file and its catalogue installed, as the launcher's language manager
// leaves them; demo services of its own on 127.0.0.1, which the launcher's start-up finds
// through ZEL_MODS_CATALOG_URL and ZEL_TEST_UPDATER_URL; and a script that answers every box
// and pictures it while it is open.
//
// Nothing of one picture's world reaches the next: the game folder, the engine's store, the
// requests the services counted, the news read and the answers queued all go with it, so
// that both languages of a window show the same.
class ScreenshotWorld
{
public:
    // A box as it looked while open.
    struct ShownBox
    {
        QString title;
        QString text;
        QPixmap picture;
    };

    // The content is made once for the run: drawing its pictures takes the longest.
    ScreenshotWorld(const DemoContent &content, const QString &language);
    ~ScreenshotWorld();

    // False, with error(), when the game folder or the language could not be set up, or a
    // window gave up through fail().
    bool isValid() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    // For a window's build: why the window cannot be built.
    void fail(const QString &error);

    const QString &language() const { return m_language; }
    QString gameFolder() const { return m_game.path(); }
    DemoServices &services() { return *m_services; }

    // Delivers what the window's last changes left pending (layout requests, polish, scroll
    // ranges), so that a picture shows what the player's next frame would.
    static void settle();

    // The free area of the screen the pictures are taken for: 1920x1080 less a taskbar of
    // 40 pixels, what most players have. The offscreen platform's own screen is 800x600.
    static QSize availableScreenSize() { return QSize(1920, 1040); }

    // The mod engine as the main window starts it: on the demo catalog, in the game folder,
    // at the sample game's version, in the world's language. Made on first use; watched.
    Mods *mods();
    // Records the signals of an engine that a window made itself, for the conditions below.
    void watch(Mods *mods);
    // The launcher's main window as main starts it: built over the game folder, its own
    // engine watched, shown, and the start-up check run on the first turn of the event loop.
    // Kept by the world.
    MainWindow *startMainWindow();
    // The mod library window as the player opens it: the main window started, then its mods
    // button pressed, which makes the library its child, gives it the interface language,
    // shows it and asks for the updates and the catalog. At the size it takes on a screen whose
    // free area is `available`.
    ModsWindow *openLibrary(const QSize &available = availableScreenSize());

    // The watched engine holds the demo catalog and has reported the catalog check's end.
    bool catalogArrived() const;
    // The watched engine's catalog carries the counters of the demo statistics answer.
    bool statisticsArrived() const;
    // The watched engine has taken in the updates feed.
    bool updatesArrived() const { return m_updatesChanges > 0; }

    // Takes what a window's build makes; deleted with the world, newest first, before the
    // engine and the language.
    template<typename Object>
    Object *keep(Object *object)
    {
        m_kept.emplace_back(object);
        return object;
    }

    // Answers every box of this world; queue an answer before a box is shown.
    MarineUi::ScriptedMessages &messages() { return *m_messages; }
    // Every box shown so far, in order.
    const QList<ShownBox> &boxes() const { return m_boxes; }
    // Pictures a window that runs modally of its own (not through MarineUi's boxes) while it
    // is open, as the next of boxes().
    void pictureOpenWindow(QWidget *window);

private:
    std::unique_ptr<DemoServices> m_services;
    QString m_language;
    QString m_error;
    QTemporaryDir m_game;
    QString m_previousFolder;
    std::unique_ptr<Translator> m_translator;
    std::unique_ptr<MarineUi::ScriptedMessages> m_messages;
    QList<ShownBox> m_boxes;
    std::unique_ptr<Mods> m_mods;
    std::vector<std::unique_ptr<QObject>> m_kept;
    QPointer<Mods> m_watched;
    int m_catalogStatuses = 0;
    int m_updatesChanges = 0;
};
