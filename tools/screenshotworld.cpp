#include "tools/screenshotworld.h"

#include "app/mainwindow.h"
#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "ui/clickablelabel.h"
#include "tools/demoservices.h"
#include "tools/samplegame.h"
#include "ui/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

ScreenshotWorld::ScreenshotWorld(const DemoContent &content, const QString &language)
    : m_services(std::make_unique<DemoServices>())
    , m_language(language)
    , m_previousFolder(QDir::currentPath())
{
    QString error;
    m_services->setContent(content);
    if (!m_services->start(0, &error)) {
        fail(error);
        return;
    }
    // Where the launcher's own start-up finds the services, for windows that make their
    // engine and updater themselves.
    qputenv("ZEL_MODS_CATALOG_URL", m_services->catalogUrl().toEncoded());
    qputenv("ZEL_TEST_UPDATER_URL", m_services->updaterUrl().toEncoded());

    if (!m_game.isValid()) {
        fail(QStringLiteral("Cannot make a temporary folder: %1").arg(m_game.errorString()));
        return;
    }
    if (!SampleGame::create(m_game.path(), &error)) {
        fail(error);
        return;
    }
    // The player starts the launcher in the game folder, where an open-file dialog then starts.
    QDir::setCurrent(m_game.path());

    m_messages = std::make_unique<MarineUi::ScriptedMessages>();
    m_messages->setInspector([this](QMessageBox *box) {
        settle();
        m_boxes.append({box->windowTitle(), box->text(), box->grab()});
    });

    // As a player's last switch leaves it: the language in the game's language file and its
    // catalogue installed, so the engine's own messages come in the world's language too.
    m_translator = std::make_unique<Translator>(m_game.path());
    const auto wanted = language == QLatin1String("en") ? Translator::langEnglish : Translator::langRussian;
    if (m_translator->getCurrentLang() != wanted && !m_translator->setCurrentLang(wanted))
        fail(QStringLiteral("Cannot load the interface catalogue of \"%1\"").arg(language));
}

ScreenshotWorld::~ScreenshotWorld()
{
    // The windows before the engine they are connected to, and the engine before the script
    // and the language it may still report through.
    while (!m_kept.empty())
        m_kept.pop_back();
    m_mods.reset();
    m_translator.reset();
    m_messages.reset();
    QDir::setCurrent(m_previousFolder);
    qunsetenv("ZEL_MODS_CATALOG_URL");
    qunsetenv("ZEL_TEST_UPDATER_URL");
}

void ScreenshotWorld::settle()
{
    // A layout that changes a size posts the next request, so a few rounds, not one.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void ScreenshotWorld::pictureOpenWindow(QWidget *window)
{
    settle();
    m_boxes.append({window->windowTitle(), QString(), window->grab()});
}

void ScreenshotWorld::fail(const QString &error)
{
    if (m_error.isEmpty())
        m_error = error;
}

Mods *ScreenshotWorld::mods()
{
    if (!m_mods) {
        m_mods = std::make_unique<Mods>(m_services->catalogUrl(), m_game.path());
        m_mods->setLocalGameVersion(SampleGame::kVersion);
        m_mods->setLanguage(m_language);
        watch(m_mods.get());
    }
    return m_mods.get();
}

MainWindow *ScreenshotWorld::startMainWindow()
{
    // The window reads its language from the game's language file, as the world left it.
    auto *window = keep(new MainWindow(gameFolder()));
    if (Mods *engine = window->findChild<Mods *>())
        watch(engine);
    window->show();
    QTimer::singleShot(0, window, [window] {
        if (!window->isClosing())
            window->checkUpdate();
    });
    return window;
}

ModsWindow *ScreenshotWorld::openLibrary(const QSize &available)
{
    MainWindow *window = startMainWindow();
    auto *modsButton = window->findChild<ClickableLabel *>(QStringLiteral("modsButton"));
    if (!modsButton) {
        fail(QStringLiteral("the main window has no mods button"));
        return nullptr;
    }
    emit modsButton->clicked();
    auto *library = window->findChild<ModsWindow *>();
    if (!library) {
        fail(QStringLiteral("the mods button opened no library window"));
        return nullptr;
    }
    library->resize(ModsWindow::windowSizeFor(available));
    return library;
}

void ScreenshotWorld::watch(Mods *mods)
{
    m_watched = mods;
    m_catalogStatuses = 0;
    m_updatesChanges = 0;
    QObject::connect(mods, &Mods::catalogStatus, mods, [this, mods] {
        if (m_watched == mods)
            ++m_catalogStatuses;
    });
    QObject::connect(mods, &Mods::updatesChanged, mods, [this, mods] {
        if (m_watched == mods)
            ++m_updatesChanges;
    });
}

bool ScreenshotWorld::catalogArrived() const
{
    return m_watched && m_catalogStatuses > 0 && m_watched->isCatalogAvailable()
        && m_watched->catalog().keys() == m_services->content().catalog().keys();
}

bool ScreenshotWorld::statisticsArrived() const
{
    if (!catalogArrived())
        return false;
    const QJsonObject &statistics = m_services->content().statistics();
    for (auto mod = statistics.begin(); mod != statistics.end(); ++mod) {
        const QJsonObject entry = m_watched->catalog().value(mod.key()).toObject();
        const QJsonObject counters = mod.value().toObject();
        for (auto counter = counters.begin(); counter != counters.end(); ++counter) {
            if (entry.value(counter.key()) != counter.value())
                return false;
        }
    }
    return true;
}
