#pragma once

#include "modsui/commentthreads.h"

#include <QDialog>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class BilingualText;
class Mods;
class ModServiceRequest;
class QEvent;
class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTimer;
class QTextEdit;
class QVBoxLayout;
class QWidget;
struct ServiceReply;

// The mod card: one modal dialog with everything about one catalog mod — the header with
// icon, title and actions, the new-game notice, and the description and comments pages.
//
// The library window makes it once and reuses it for every mod; closing only hides it, and
// the shown mod, its pictures and comments stay for the next showMod. The card reads the
// engine's data at the moment it renders and keeps none of it but the screenshot list and
// the comment total. Every text is an English/Russian pair chosen by the card's language;
// texts of the service and the engine are shown as they stand, never read as markup.
//
// It has no meta-object of its own: every connection goes to a function object.
class ModDetailDialog : public QDialog
{
public:
    ModDetailDialog(Mods *mods, QWidget *parent = nullptr);
    ~ModDetailDialog() override;

    // Shows the catalog mod `slug` in `language` ("en", any other code Russian) and asks the
    // engine for its detail document. A slug not in the catalog changes nothing.
    void showMod(const QString &slug, const QString &language);
    // The card's language from now on; a shown mod is rendered and asked for again.
    void setLanguage(const QString &language);
    // What the action button runs with the shown slug: install or remove, as the caller
    // decides.
    void setActionHandler(std::function<void(const QString &)> handler);
    // Selects the comments page.
    void showComments();
    // The text of a pair in the card's language; every text of the card is chosen as this
    // chooses, through inLanguage.
    QString labelText(const QString &russian, const QString &english) const;

    // The image viewer's size on a screen whose free area is `available`: four fifths of it,
    // at most 1400x900.
    static QSize viewerSizeFor(const QSize &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Left and Right step through the screenshots; every other key as a dialog takes it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class ModDetailDialogTestPeer;

    // The form of a text in the card's language.
    QString inLanguage(const BilingualText &text) const;

    void buildWidgets();
    QWidget *buildHeader();
    QWidget *buildDescriptionPage();
    QWidget *buildGallery();
    QWidget *buildFactsCard();
    QWidget *buildCommentsPage();
    QWidget *buildCommentsCard();
    void connectSignals();

    void runAction();
    void openWebsite();
    void switchTab(int index);

    // Everything from the shown mod's catalog entry.
    void renderMod();
    // The fresher values of a detail document over what renderMod showed.
    void applyDetail(const QJsonObject &detail);
    // The description with the engine's notes on the mod's files in front of it.
    void setDescription(const QString &description);
    // The text of `key` in the card's language, trimmed; empty when there is none.
    QString localized(const QJsonObject &object, const QString &key) const;
    // A fact's value; a blank value shows as a dash.
    void setFact(const QString &key, const QString &value);
    void setRatingLine(const QJsonObject &counters);
    QString gameStatusText(const QString &status) const;
    // The file name of the shown mod's icon; empty when it has none.
    QString iconName() const;
    void showIcon(const QPixmap &pixmap);

    // Downloads one picture of the mod unless it is cached, on its way, or not a bare file
    // name of the service's image folder. A few are on their way at a time; the others wait
    // their turn, in the order asked.
    void requestImage(const QString &name);
    // The picture goes before all that wait, as the selected screenshot does.
    void requestImageFirst(const QString &name);
    // Starts waiting pictures the shown mod still uses while there is room for them.
    void startWaitingImages();
    // Stops every picture on its way and forgets those waiting: another mod is shown.
    void dropImageRequests();
    // A finished picture download: cached when the shown mod still uses it and it decodes
    // within the bounds.
    void takeImage(const QString &name, const ServiceReply &reply);
    // A picture arrived (or did not): the icon and the gallery show what the cache holds.
    void updateImage(const QString &name);
    // New thumbnails for imageNames, and the first screenshot selected.
    void rebuildThumbnails();
    // Selects a screenshot; one step before the first is the last and one after the last
    // the first.
    void showImage(int index);
    // Counter, arrows, thumbnails and the stage as imageNames, currentImage and the cache
    // have them.
    void updateImageControls();
    // One thumbnail: its look (selected or not), tooltip, and its picture or number.
    void updateThumbnail(int index);
    // The stage: the selected picture fitted to its size, or the waiting text.
    void updateStage();
    // The selected screenshot large, in a modal viewer of its own; nothing while it loads.
    void openImageViewer();
    // Left and Right: one screenshot back or on, when there are any; true when taken.
    bool stepImages(const QKeyEvent *event);

    // Forgets the previous mod's discussion; the total comes from the catalog entry again.
    void resetComments();
    // Loads one page of the shown mod's discussion; page 1 starts over. Nothing while a page
    // is on its way.
    void requestComments(int page);
    // A finished comment page: taken only while it is the request in flight for the shown
    // mod.
    void takeCommentPage(const ModServiceRequest *request, const QString &requestSlug, int page,
                         const ServiceReply &reply);
    // The comment rows again, from loadedComments: the first of them, the rest as the player
    // scrolls on.
    void renderComments();
    // The next rows of commentRows below those already shown, as many as make a few
    // screenfuls at most.
    void showMoreCommentRows();
    // More rows when the comments page shows and its end is in sight, or fewer rows are
    // shown than make the first screenfuls.
    void showCommentRowsInSight();
    // Tab texts, title, status line and buttons as the comment state has them.
    void updateCommentLabels();

    // Opens the file-list window of the shown mod, or brings the open one to the front.
    void showFileList();

    // The picture of a mod without an icon, painted for exactly `size`.
    static QPixmap placeholderIcon(const QSize &size);

    Mods *mods;
    QNetworkAccessManager *network;
    QString slug;
    QString language = QStringLiteral("ru");
    QStringList imageNames;
    int currentImage = 0;
    // The icon and the screenshots of the shown mod by file name.
    QHash<QString, QPixmap> imageCache;
    QSet<QString> pendingImages;
    // Pictures asked for while as many as may be were on their way, first to go first.
    QStringList waitingImages;
    QHash<QString, QLabel *> factCaptions;
    QHash<QString, QLabel *> factValues;
    QList<QPushButton *> thumbnails;
    QJsonArray loadedComments;
    // Every loaded comment in reading order, and how many of them have their row: a page of
    // thousands of comments gets rows a few screenfuls at a time.
    QVector<CommentRow> commentRows;
    int shownCommentRows = 0;
    // One look for further rows per turn of the event loop, after the layouts of the turn:
    // the page's scroll bar reports both its range and its value changing.
    QTimer *commentRowsCheck = nullptr;
    // The comment request in flight; null when none.
    QPointer<ModServiceRequest> commentsReply;
    int commentsPage = 0;
    int commentsPages = 0;
    int commentsTotalThreads = 0;
    int commentsTotalComments = 0;
    bool commentsLoaded = false;
    bool commentsFailed = false;
    QScrollArea *scrollArea = nullptr;
    QTabBar *tabs = nullptr;
    QLabel *commentsTitle = nullptr;
    QLabel *commentsStatus = nullptr;
    QVBoxLayout *commentsList = nullptr;
    QPushButton *commentsRefreshButton = nullptr;
    QPushButton *commentsMoreButton = nullptr;
    QPushButton *actionButton = nullptr;
    QPushButton *filesButton = nullptr;
    QPushButton *websiteButton = nullptr;
    // The open file-list window; null when none.
    QPointer<QDialog> fileListWindow;
    std::function<void(const QString &)> actionHandler;
    QLabel *iconLabel = nullptr;
    QLabel *eyebrowLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *metaLabel = nullptr;
    QLabel *newGameNotice = nullptr;
    QFrame *gallery = nullptr;
    QLabel *galleryTitle = nullptr;
    QLabel *galleryCounter = nullptr;
    QPushButton *previousButton = nullptr;
    QPushButton *stage = nullptr;
    QPushButton *nextButton = nullptr;
    QScrollArea *thumbnailArea = nullptr;
    QWidget *thumbnailStrip = nullptr;
    QHBoxLayout *thumbnailLayout = nullptr;
    QLabel *descriptionTitle = nullptr;
    QTextEdit *descriptionText = nullptr;
    QLabel *factsTitle = nullptr;
    QLabel *ratingTitle = nullptr;
    QLabel *ratingSummary = nullptr;

    // The two pages under the tab bar; one of them shows at a time.
    QWidget *descriptionView = nullptr;
    QWidget *commentsView = nullptr;
};

// Where a picture of size `pixmap` is drawn inside `contents`: as large as fits with its
// aspect kept, centred in whole pixels (the centre rounds to the left and the top).
QRect aspectImageTarget(const QSize &pixmap, const QRect &contents);
