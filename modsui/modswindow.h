#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QJsonObject>
#include <QPixmap>
#include <QQueue>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

class BilingualText;
class ModDetailDialog;
class Mods;
class NewsPage;
class QAbstractItemDelegate;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;
class SelectedModPanel;
struct ServiceReply;

// The mod library window: the catalog and the installed mods in one table with tabs, the
// News page, a side panel for the selected mod, and the status line of the mod engine's
// catalog checks and operations.
//
// Created once by the main window and kept until exit: closing only hides it, and every
// member, the table and the language survive until it is shown again. Every text is an
// English/Russian pair chosen by the window's language; texts of the engine are shown as the
// engine words them.
class ModsWindow : public QDialog
{
    Q_OBJECT

public:
    ModsWindow(Mods *mods, QWidget *parent = nullptr);
    ~ModsWindow() override;

    // "en" selects English, any other code Russian; the engine takes the same language.
    void setLanguage(const QString &language);
    // Asks the engine for the updates and the catalog; the next catalog status ends the check.
    void reload();
    // Opens the mod card of the selected row; nothing without a selected row.
    void openSelectedDetail();
    // Switches to the News tab.
    void showNews();

    // The window's size on a screen whose free area is `available`: 40 pixels smaller each
    // way, at least 780x500 and at most 1500x930.
    static QSize windowSizeFor(const QSize &available);

private:
    friend class ModsWindowTestPeer;

    void buildWidgets();
    void configureTable();
    // The catalog cells' delegate: tooltips as plain text, the whole text of a cut-off cell.
    static QAbstractItemDelegate *makeCellDelegate(QObject *parent);
    void applyLook();
    void connectSignals();

    // The form of a text in the window's language.
    QString inLanguage(const BilingualText &text) const;
    // The status line's own texts. The line on show when the language switches is worded
    // again: as one of these, or else as the engine's message it is.
    enum class OwnStatus { CheckingCatalog, ModDeleted, LocalModInstalled, OperationsUnavailable };
    static QString ownStatusText(OwnStatus status, const QString &language);
    static QString rewordedStatus(const QString &text, const QString &from, const QString &to);
    void updateTabLabels();
    // The slug of the current row; empty without a visible selected row.
    QString selectedSlug() const;

    // The side panel for the selected mod, and the buttons offered for it.
    void updateSelection();
    // What the player should know before touching the mod, most pressing first.
    QStringList warningsForMod(const QString &slug, const QJsonObject &entry) const;
    // The summary line over the table and the button that marks the news as seen. Its counts
    // walk the whole catalog: made anew by each rebuild (and language), not by each keystroke.
    void updateWarnings();
    // The summary line is not shown on the News tab.
    void showWarningsForTab();
    // A detail document of the selected mod reaches the side panel.
    void showDetail(const QString &slug, const QJsonObject &detail);
    void openSelectedWebsite();
    void acknowledgeNews();
    // No operation runs, none is suspended and the mod store is sound.
    bool actionsAllowed() const;
    // The refresh button is enabled from the end of one catalog check to the start of the next.
    bool refreshIdle() const;

    // The News page anew from the engine's feed, with the search, and its count in the footer.
    void populateNews();

    // Shows the mod card, made on first use and kept; nothing for an empty slug.
    void openModDetail(const QString &slug, bool showComments);
    // The card's action button: the card closes first, and the action runs one turn later
    // only when the mod's installed state did not change in between.
    void runCardAction(const QString &slug);

    // Installs a catalog mod after the disclaimer question, or deletes an installed one.
    void performModAction(const QString &slug);
    // Updates the selected mod after the player's Yes.
    void updateSelectedMod();
    // Installs a mod from a ZIP archive the player chooses and describes.
    void installFromFile();
    // An action the question's own loop made impossible: nothing starts, and the player is told.
    void refuseAction();
    // The result of an installation or update, whoever started it.
    void showOperationResult(const QString &slug, bool success, const QString &message);

    // The status line, which is cut at the window's edge: the whole text is its tooltip.
    void showStatus(const QString &text);
    // The mod store's error in the status line: why nothing can be installed.
    void showStateError();
    // The installed mods changed: the table anew, and the store's error on show follows the
    // store (another launcher's that this window's engine has taken over, say).
    void showInstalledChange();
    void showCatalogStatus(const QString &message);
    void showDownloadProgress(qint64 received, qint64 total);

    // The catalog table: every row made anew from the engine, the tab and search applied,
    // the selected mod kept where it is still shown.
    void populateTable();
    // One mod of the table: its date added, slug and catalog entry (empty for an installed
    // mod the catalog no longer holds).
    struct CatalogRow
    {
        QString added;
        QString slug;
        QJsonObject entry;
        bool inCatalog;
    };
    // The placeholder as it is and under the installed badge, made once per rebuild.
    struct PlaceholderIcons
    {
        QIcon plain;
        QIcon installed;
    };
    void fillRow(int row, const CatalogRow &catalogRow, const PlaceholderIcons &placeholders);
    QString statusText(const QString &slug, const QJsonObject &entry, bool local, bool listed,
                       bool installed) const;
    // Applies the tab and the search to every row: a row is shown when its mod belongs on the
    // tab and its name, author or description holds the search text, ignoring case.
    void updateFilter();
    // A click on a column header: that column ascending, the same column again the other way.
    void sortByHeaderClick(int column);
    // The first row of the mod, or -1.
    int rowOfSlug(const QString &slug, bool visibleOnly) const;
    void selectFirstVisibleRow();
    // The value of `key` in the window's language, else the plain `key`; never the other
    // language's.
    QString localizedField(const QJsonObject &object, const QString &key) const;

    // Table icons. Each icon file is asked for once in the window's life (a failed one again
    // after a Refresh), a few at a time; an answer reaches the rows that wait for it directly.
    void requestIcon(const QString &fileName);
    void startIconRequests();
    void showIcon(const QString &fileName, const ServiceReply &reply);
    void retryFailedIcons();

    Mods *mods;
    // Downloaded table icons by icon file name, 52x52.
    QHash<QString, QPixmap> iconCache;
    // Every icon file asked for, answered or not; those whose answer brought no picture.
    QSet<QString> iconsAsked;
    QSet<QString> iconsFailed;
    // Icon files waiting for a request, in the order of the rows, and the requests running.
    QQueue<QString> iconQueue;
    int iconRequestsRunning = 0;
    // The icon cell of each row that waits for an icon file, with its mod's installed flag;
    // made anew by every rebuild, whose cells it points into.
    struct IconCell
    {
        QTableWidgetItem *item;
        bool installed;
    };
    QHash<QString, QVector<IconCell>> iconCells;
    // What the search compares of each row, folded for a comparison that ignores case, and
    // the tabs the row belongs on; indexed by the value each row keeps under
    // CatalogRoles::SearchIndex, so that sorting the rows moves nothing here.
    struct RowSearch
    {
        QString name;
        QString author;
        QString description;
        bool allModsTab;
        bool installedTab;
    };
    QVector<RowSearch> rowSearch;
    // The index into rowSearch of each row, in the rows' order; emptied by whatever moves rows.
    QVector<int> searchOfRow;
    // Carries the window's own read-only requests to the mod service.
    QNetworkAccessManager *network = nullptr;

    QLabel *modsTitle = nullptr;
    QLineEdit *searchField = nullptr;
    QPushButton *installFileButton = nullptr;
    QPushButton *acknowledgeModsButton = nullptr;
    QPushButton *refreshButton = nullptr;
    QTabBar *modsTabs = nullptr;
    QLabel *modsWarning = nullptr;
    QStackedWidget *pages = nullptr;
    QTableWidget *modsTable = nullptr;
    SelectedModPanel *modsDetails = nullptr;
    NewsPage *modsNews = nullptr;
    QLabel *countLabel = nullptr;
    QLabel *modsStatus = nullptr;

    // The mod card, made on first use and kept as a child of the window.
    ModDetailDialog *detailDialog = nullptr;
    QString language = QStringLiteral("ru");
    // The store's error as the status line last showed it.
    QString shownStateError;
    // The running mod action of this window, matched to the engine's result by slug.
    QString pendingSlug;
    bool pendingIsUpdate = false;
    // The column of the last header click, -1 before the first, and its order.
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
};
