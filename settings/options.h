#pragma once

#include "ui/translator.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// Owner of the launcher's settings dialog: the game's display and graphics settings
// (engine.ini), the preferred update server (launcher.ini), the patch reinstall request and,
// in debug mode, the game's test mode (Program/_mod_on_off.h).
//
// The dialog is built once and lives as long as this object; every opening reloads all of its
// fields from the files, so nothing of an unsaved editing survives, and Save writes them back.
// This widget itself is never shown.
class Options : public QWidget
{
    Q_OBJECT

public:
    // One display mode of a monitor.
    struct s_display
    {
        quint32 width = 0;
        quint32 height = 0;
        QString resolution; // "<width>x<height>"
        QString monitor;
    };

    // Edits the files of the game folder at gameRoot.
    explicit Options(const QString &gameRoot);
    ~Options() override;

    // Reloads every field and returns the dialog for the caller to place and show, or null
    // when engine.ini cannot be opened for reading and writing.
    QWidget *getOptionsWidget();
    // The dialog without reloading it.
    QDialog *settingsDialog() const { return dialog; }

    void setLanguage(bool english);
    void setDebugMode(bool debug);
    bool closeWindow();
    void setReinstallPatchesEnabled(bool enabled);

    // ServerPriority of launcher.ini in the game folder; 0 when absent or not a number.
    static int getFirstServer(const QString &gameRoot);

    // Widest first; heights play no part.
    static bool compareResolution(const s_display *a, const s_display *b);

signals:
    void patchReinstallRequested();

private slots:
    void acceptOptions();
    void closeOptions();
    void checkFullScreen(int index);
    void displayChanged(int index);

private:
    // displays.cpp: the monitors and their modes.
    QStringList getDisplayNames();
    void clearDisplayModes();

    void setFieldTexts();
    void showFileError();
    void writeTestMode();
    // The two game files as the game folder spells them.
    QString engineSettingsPath() const;
    QString gameHeaderPath() const;

    QString gameRoot;
    Translator translator;
    QString engineSettingsFile;
    QString gameHeaderFile;
    QDialog *dialog = nullptr;
    QVBoxLayout *dialogLayout = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *introLabel = nullptr;
    QLabel *displayTitle = nullptr;
    QLabel *graphicsTitle = nullptr;
    QLabel *updatesTitle = nullptr;
    QLabel *advancedTitle = nullptr;
    QFrame *advancedCard = nullptr;
    QLabel *monitorLabel = nullptr;
    QComboBox *displayCombo = nullptr;
    QLabel *resolutionLabel = nullptr;
    QComboBox *resolutionCombo = nullptr;
    QLabel *msaaLabel = nullptr;
    QComboBox *msaaCombo = nullptr;
    QLabel *vsyncLabel = nullptr;
    QComboBox *vsyncCombo = nullptr;
    QLabel *frameLimitLabel = nullptr;
    QSpinBox *frameLimitSpin = nullptr;
    QLabel *fpsLabel = nullptr;
    QComboBox *fpsCombo = nullptr;
    QLabel *launchModeLabel = nullptr;
    QComboBox *launchModeCombo = nullptr;
    QLabel *serverLabel = nullptr;
    QComboBox *serverCombo = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *reinstallPatchesButton = nullptr;
    bool debugMode = false;
    bool englishTexts = false;
    QComboBox *testModeCombo = nullptr;
    QStringList monitorNames;
    QStringList warningResolutions;
    QList<s_display *> displayModes;
};
