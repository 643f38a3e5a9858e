#pragma once

#include "modsui/commentthreads.h"

#include <QFrame>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QVector>

class BilingualText;
class Mods;
class ModServiceRequest;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
struct ServiceReply;

// The mod card's comments card (object name "modCardComments"): the discussion of the shown
// mod as the mod service has it, loaded page by page on demand, threads with their replies
// indented below them, with its title, status line and buttons. The card only reads; writing
// goes through the web site.
//
// It lies on the card's comments page inside the card's scrolling `page`, whose end in sight
// makes further rows of a long page. Its tab's text follows the comment total: the card
// words the tab anew on labelsUpdated.
class ModCardComments : public QFrame
{
    Q_OBJECT

public:
    ModCardComments(Mods *mods, QNetworkAccessManager *network, QScrollArea *page, QWidget *parent = nullptr);

    // "en" English, any other code Russian: the loaded comments are shown anew in it.
    void setLanguage(const QString &language);
    // The discussion of `slug` from nothing: whatever was loaded or on its way goes, and the
    // total comes from the catalog entry again.
    void reset(const QString &slug);
    // Loads one page of the discussion; page 1 starts over. Nothing while a page is on its
    // way.
    void request(int pageNumber);
    // The next page after the last one loaded.
    void requestMore();
    // The comment rows again, from the loaded comments.
    void render();
    // Title, status line and buttons as the comment state has them.
    void updateLabels();
    // A total from the catalog entry or a detail document: taken only while no page has come
    // and none is on its way, whose totals outrank it. True when taken.
    bool takeTotal(int total);

    // A page has come or is on its way.
    bool loadedOrLoading() const { return commentsLoaded || commentsReply; }
    int totalComments() const { return commentsTotalComments; }

signals:
    // The labels were worded anew (the total may have changed).
    void labelsUpdated();

private:
    friend class ModDetailDialogTestPeer;

    QString inLanguage(const BilingualText &text) const;
    // A finished comment page: taken only while it is the request in flight for the shown
    // mod.
    void takeCommentPage(const ModServiceRequest *request, const QString &requestSlug, int page,
                         const ServiceReply &reply);
    // The next rows of commentRows below those already shown, as many as make a few
    // screenfuls at most.
    void showMoreCommentRows();
    // More rows when the comments page shows and its end is in sight, or fewer rows are
    // shown than make the first screenfuls.
    void showCommentRowsInSight();

    Mods *mods;
    QNetworkAccessManager *network;
    // The card's scrolling page.
    QScrollArea *pageArea;
    QString slug;
    QString language = QStringLiteral("ru");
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

    QLabel *commentsTitle = nullptr;
    QLabel *commentsStatus = nullptr;
    QVBoxLayout *commentsList = nullptr;
    QPushButton *commentsRefreshButton = nullptr;
    QPushButton *commentsMoreButton = nullptr;
};
