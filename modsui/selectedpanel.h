#pragma once

#include <QFrame>
#include <QJsonObject>
#include <QString>

class BilingualText;
class Mods;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTextEdit;

// The side panel of the mod library window (object name "modsDetails"): the selected mod's
// name, its facts and counters, its warnings and description, the download bar of the
// window's operation, and the buttons offered for the mod.
//
// The window tells it which mod is selected and what may be done now; what its buttons ask
// for goes back to the window, which acts on the selection of that moment. The panel asks
// the engine for the mod's detail document itself, once per mod and content.
class SelectedModPanel : public QFrame
{
    Q_OBJECT

public:
    explicit SelectedModPanel(Mods *mods, QWidget *parent = nullptr);

    // "en" English, any other code Russian. The buttons are worded at once, the rest by the
    // next showMod.
    void setLanguage(const QString &language);
    // The panel for `slug`, empty when no mod is selected. `actionsAllowed`: no operation
    // runs or is suspended and the store is sound; `refreshIdle`: no catalog check runs.
    void showMod(const QString &slug, bool actionsAllowed, bool refreshIdle);
    // The description of a detail document for the shown mod in the panel's language, in
    // place of the catalog's; any other document changes nothing.
    void showDetail(const QString &slug, const QJsonObject &detail);

    // The download bar of the window's operation: busy until the size is known, then filled
    // as the bytes come (a total the bar's range cannot hold leaves it as it is).
    void showBusy();
    void showProgress(qint64 received, qint64 total);
    void hideProgress();

signals:
    void detailsRequested();
    void websiteRequested();
    void actionRequested();
    void updateRequested();

private:
    friend class ModsWindowTestPeer;

    QString inLanguage(const BilingualText &text) const;
    void applyLook();
    // The mod's catalog entry, or its installed entry for a local mod; empty for a gone mod.
    QJsonObject entryOf(const QString &slug) const;
    // Plain text in the description, shown from its top.
    void setDescriptionText(const QString &text);

    Mods *mods;
    QString language = QStringLiteral("ru");
    // The mod on show; empty when none is selected.
    QString shownSlug;
    // What the last detail request was asked for.
    QString lastDetailKey;

    // The texts scroll in here; the bar and the buttons stay below it.
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
    QLabel *modDetailTitle = nullptr;
    QLabel *modDetailMeta = nullptr;
    QLabel *modDetailStats = nullptr;
    QLabel *modDetailWarning = nullptr;
    QTextEdit *modDetailDescription = nullptr;
    QProgressBar *modDownloadBar = nullptr;
    QPushButton *modMoreButton = nullptr;
    QPushButton *modActionButton = nullptr;
    QPushButton *modUpdateButton = nullptr;
    QPushButton *siteButton = nullptr;
};
