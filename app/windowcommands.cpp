// The main window's commands: the game start, the settings dialog and its hidden CPU view,
// the mod library, the web links, the language switch, the launch and update pair, dragging
// the frameless window, and the shutdown.

#include "app/mainwindow.h"

#include "app/automaticmodupdates.h"
#include "app/gamerunner.h"
#include "mods/mods.h"
#include "modsui/modswindow.h"
#include "ui/bilingualtext.h"
#include "ui/clickablelabel.h"
#include "ui/marineui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include <cstdlib>

namespace {

namespace Palette = MarineUi::Palette;

// The launch and update pair, stacked right above the update-variant button.
const QRect kPairLaunch(820, 425, 132, 53);
const QRect kPairUpdate(820, 372, 132, 53);

// Where the CPU view opens: its top-left corner this far left of and above the window's
// centre.
const QPoint kCpuViewOffset(95, 142);

// A drag follows the cursor only while the grab point stays this close to where the last
// accepted step left it.
constexpr int kDragReach = 30;

QString cpuDialogStyleSheet()
{
    return MarineUi::StyleSheet(QStringLiteral("QDialog#cpuDialog"))
        .scopeRule({{"background-color", Palette::background}, {"color", Palette::text}})
        .rule("QLabel#cpuLabel",
              {{"background", "transparent"}, {"color", Palette::labelText}, {"font", "10pt \"Segoe UI\""}})
        .toString();
}

} // namespace

QString MainWindow::cpuFeatureText(const InstructionSet::InstructionSet_Internal &cpu)
{
    const std::pair<const char *, InstructionSet::Feature> lines[] = {
        {"AVX512F", InstructionSet::Avx512F},   {"AVX512CD", InstructionSet::Avx512CD},
        {"AVX512BW", InstructionSet::Avx512BW}, {"AVX512DQ", InstructionSet::Avx512DQ},
        {"AVX512VL", InstructionSet::Avx512VL}, {"AVX2", InstructionSet::Avx2},
        {"SSE", InstructionSet::Sse},
    };
    QString text = QStringLiteral("Поддерживаемые инструкции:\n");
    for (const auto &[name, feature] : lines)
        text += QStringLiteral("%1: %2\n").arg(QLatin1String(name)).arg(cpu.supports(feature) ? 1 : 0);
    return text;
}

void MainWindow::prepareCpuDialog()
{
    cpuDialog->setWindowFlags(cpuDialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    cpuDialog->setStyleSheet(cpuDialogStyleSheet());
    cpuLayout->setContentsMargins(18, 16, 18, 16);
}

void MainWindow::showOptions()
{
    // The modifiers of the click that brought us here: the button acts on the press.
    const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
    const QPoint centre = geometry().topLeft() + QPoint(width() / 2, height() / 2);

    if (held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::AltModifier)) {
        cpuDialog->setModal(true);
        cpuLabel->setText(cpuFeatureText(InstructionSet::CPU_Rep));
        if (cpuLayout->indexOf(cpuLabel) < 0)
            cpuLayout->addWidget(cpuLabel);
        if (cpuDialog->layout() != cpuLayout)
            cpuDialog->setLayout(cpuLayout);
        cpuDialog->move(centre - kCpuViewOffset);
        cpuDialog->show();
        return;
    }

    options.setDebugMode(held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier));
    options.setLanguage(englishInterface());
    QWidget *dialog = options.getOptionsWidget();
    if (!dialog)
        return;
    dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
    dialog->show();
}

void MainWindow::showMods()
{
    // Made once and kept: the table, the tab and the card survive closing it.
    if (!modLibraryWindow)
        modLibraryWindow = new ModsWindow(mods, this);
    modLibraryWindow->setLanguage(englishInterface() ? QStringLiteral("en") : QStringLiteral("ru"));
    if (mods->unreadCount() > 0)
        modLibraryWindow->showNews();
    modLibraryWindow->show();
    modLibraryWindow->raise();
    modLibraryWindow->activateWindow();
    mods->refreshUpdates();
    modLibraryWindow->reload();
}

// A link that no browser takes is not reported: the player sees that nothing opened.
void MainWindow::openDiscordLink()
{
    QDesktopServices::openUrl(QUrl(chatLink, QUrl::TolerantMode));
}

void MainWindow::openVKLink()
{
    QDesktopServices::openUrl(QUrl(socialLink, QUrl::TolerantMode));
}

void MainWindow::openSiteLink()
{
    QDesktopServices::openUrl(QUrl(siteLink, QUrl::TolerantMode));
}

void MainWindow::changeLang()
{
    // The window, the mod windows and the engine follow through langChanged before the
    // change logs are drawn again in the new language.
    translator.incrementCurrentLang();
    updater.setCurrentLang(translator.getCurrentLang());
    // A page that holds the report of a running update keeps it: the road renders the log
    // again, in the language of its end, when it is over. The launcher's update reports on the
    // launcher page while the game page only says that it started.
    const bool launcherRoad = phase == Phase::LauncherUpdate || phase == Phase::LauncherRestart;
    if (!updateRunning()) {
        updater.refreshCLFix();
        // The rendering may wait for translations, and the window may have closed meanwhile.
        if (isClosing())
            return;
    }
    if (!launcherRoad)
        updater.refreshCLLauncher();
}

void MainWindow::startGame()
{
    if (updateRunning() || automaticUpdates->pending() || (mods && mods->isBusy())) {
        MarineUi::message(
            this, inLanguage({English("Please wait"), Russian("Подождите")}),
            inLanguage({English("An update is being downloaded or installed. Wait for it to finish "
                                "before launching the game."),
                        Russian("Идёт скачивание или установка обновления. Дождитесь окончания "
                                "процесса перед запуском игры.")}));
        return;
    }
    if (mods && !mods->isStateValid()) {
        MarineUi::plainMessage(this, QMessageBox::Critical, tr("Состояние модов повреждено"),
                               mods->stateError());
        return;
    }
    // Whether or not the game came up, the launcher's part is done; a start that failed is
    // told first, with the command, so that the player can set the runner right.
    QString command;
    if (!GameRunner::start(gameRoot, &command))
        MarineUi::plainMessage(this, QMessageBox::Critical, tr("Игра не запустилась"),
                               tr("Не удалось запустить игру командой:\n%1").arg(command));
    close();
}

void MainWindow::showStartVariant()
{
    startVariantShown = !startVariantShown;
    if (!startVariantShown) {
        startButton->hide();
        updateButton->hide();
        return;
    }
    startButton->setDefaultGeometry(kPairLaunch);
    startButton->raise();
    startButton->show();
    updateButton->setDefaultGeometry(kPairUpdate);
    updateButton->raise();
    updateButton->show();
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    // Only where the drag starts on the screen; the grab point stays where the last step
    // left it.
    lastGlobalPos = event->screenPos().toPoint();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF local = event->localPos();
    if (std::abs(local.x() - lastLocalPos.x()) > kDragReach
        || std::abs(local.y() - lastLocalPos.y()) > kDragReach)
        return;
    const QPoint global = event->screenPos().toPoint();
    move(pos() + global - lastGlobalPos);
    lastGlobalPos = global;
    lastLocalPos = QPoint(int(local.x()), int(local.y()));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (updateRunning() || (mods && mods->isBusy())) {
        event->ignore();
        MarineUi::message(
            this, inLanguage({English("Please wait"), Russian("Подождите")}),
            inLanguage({English("An update is being downloaded or installed. The launcher cannot "
                                "close until it finishes."),
                        Russian("Идёт скачивание или установка обновления. Лаунчер нельзя закрыть "
                                "до завершения процесса.")}));
        return;
    }
    if (isClosing()) {
        event->accept();
        return;
    }
    setPhase(Phase::Closing);
    // From here on every wait of the updater ends and its download is aborted; the handlers
    // that were waiting find the window closing and stop.
    updater.cancelUpdate();

    if (modLibraryWindow) {
        disconnect(mods, nullptr, modLibraryWindow, nullptr);
        // The card and its sub-windows first, then the window that owns them.
        const QList<QDialog *> dialogs = modLibraryWindow->findChildren<QDialog *>();
        for (const QPointer<QDialog> &dialog : QList<QPointer<QDialog>>(dialogs.cbegin(), dialogs.cend())) {
            if (dialog)
                dialog->close();
        }
        modLibraryWindow->close();
    }
    options.closeWindow();
    cpuDialog->close();

    // A handler waiting in one of these boxes goes on once it is rejected and finds
    // the window closing.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QPointer<QWidget> &window : QList<QPointer<QWidget>>(windows.cbegin(), windows.cend())) {
        auto *box = qobject_cast<QMessageBox *>(window.data());
        if (box && box->isVisible())
            box->reject();
    }

    if (mods)
        mods->cancelRequests();
    event->accept();
    QCoreApplication::quit();
}
