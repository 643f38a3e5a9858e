/*
 * Forwards static calls to the card's own members and steps, so a test can look at or drive one
 * step without clicking through the window. Calls on images and comments go on through the card's
 * gallery and comments objects, so both must exist by then. Accessors that return a non-const
 * reference hand out the live member and let a test overwrite it, while those returning a value or
 * a const reference only read. The peer holds no state of its own: whatever one call changes in
 * the card, the next call sees.
 */
#pragma once

#include "modsui/modcardcomments.h"
#include "modsui/modcardgallery.h"
#include "modsui/moddetaildialog.h"
#include "modsui/modservicerequest.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QVBoxLayout>

// The members and the inner steps of the mod card that the tests read, set and call, by
// their own names; those of its gallery and its comments card through the card.
class ModDetailDialogTestPeer
{
public:
    static QString slug(const ModDetailDialog &card) { return card.slug; }
    static QString language(const ModDetailDialog &card) { return card.language; }
    static QNetworkAccessManager *network(const ModDetailDialog &card) { return card.network; }
    // Writing through this reference changes the list and nothing else. A test that swaps the
    // names calls rebuildThumbnails() or showImage() itself when the widgets should follow.
    static QStringList &imageNames(ModDetailDialog &card) { return card.gallery->imageNames; }
    // The index is stored as given, with no check against imageNames. With two names, 0 and 1 are
    // the entries it can point at, and a test may set 2 to try the edge.
    static int &currentImage(ModDetailDialog &card) { return card.gallery->currentImage; }
    static QHash<QString, QPixmap> &imageCache(ModDetailDialog &card) { return card.gallery->imageCache; }
    static QSet<QString> &pendingImages(ModDetailDialog &card) { return card.gallery->pendingImages; }
    static const QHash<QString, QLabel *> &factCaptions(const ModDetailDialog &card)
    {
        return card.factCaptions;
    }
    static const QHash<QString, QLabel *> &factValues(const ModDetailDialog &card) { return card.factValues; }
    static QList<QPushButton *> &thumbnails(ModDetailDialog &card) { return card.gallery->thumbnails; }
    static QJsonArray &loadedComments(ModDetailDialog &card) { return card.comments->loadedComments; }
    // The QPointer itself is returned, not the raw pointer in it, so a test can see it turn null
    // once the request object is destroyed.
    static QPointer<ModServiceRequest> &commentsReply(ModDetailDialog &card)
    {
        return card.comments->commentsReply;
    }
    static int &commentsPage(ModDetailDialog &card) { return card.comments->commentsPage; }
    static int &commentsPages(ModDetailDialog &card) { return card.comments->commentsPages; }
    static int &commentsTotalThreads(ModDetailDialog &card) { return card.comments->commentsTotalThreads; }
    static int &commentsTotalComments(ModDetailDialog &card) { return card.comments->commentsTotalComments; }
    static bool &commentsLoaded(ModDetailDialog &card) { return card.comments->commentsLoaded; }
    static bool &commentsFailed(ModDetailDialog &card) { return card.comments->commentsFailed; }
    // The explicit conversion asks only whether a handler is set; the handler is neither handed
    // out nor run.
    static bool hasActionHandler(const ModDetailDialog &card) { return bool(card.actionHandler); }
    // The two pages under the tab bar, which have no object name.
    static QWidget *descriptionView(const ModDetailDialog &card) { return card.descriptionView; }
    static QWidget *commentsView(const ModDetailDialog &card) { return card.commentsView; }

    static void renderMod(ModDetailDialog &card) { card.renderMod(); }
    // Takes the detail document as an argument, so a test can try a partial or odd answer without
    // the service having to send it.
    static void applyDetail(ModDetailDialog &card, const QJsonObject &detail) { card.applyDetail(detail); }
    static void setDescription(ModDetailDialog &card, const QString &text) { card.setDescription(text); }
    static QString localized(const ModDetailDialog &card, const QJsonObject &object, const QString &key)
    {
        return card.localized(object, key);
    }
    static void setFact(ModDetailDialog &card, const QString &key, const QString &value)
    {
        card.setFact(key, value);
    }
    // The action button's and the website button's slots, as a click that reached them runs
    // them.
    static void runAction(ModDetailDialog &card) { card.runAction(); }
    static void openWebsite(ModDetailDialog &card) { card.openWebsite(); }
    // This one needs no card, since it forwards to a static function of the dialog.
    static QPixmap placeholderIcon(const QSize &size) { return ModDetailDialog::placeholderIcon(size); }

    // The gallery's steps.
    static void requestImage(ModDetailDialog &card, const QString &name) { card.gallery->requestImage(name); }
    static void updateImage(ModDetailDialog &card, const QString &name) { card.gallery->updateImage(name); }
    static void rebuildThumbnails(ModDetailDialog &card) { card.gallery->rebuildThumbnails(); }
    static void showImage(ModDetailDialog &card, int index) { card.gallery->showImage(index); }
    static void updateImageControls(ModDetailDialog &card) { card.gallery->updateImageControls(); }
    static void openImageViewer(ModDetailDialog &card) { card.gallery->openImageViewer(); }

    // The comments' steps.
    static void resetComments(ModDetailDialog &card) { card.comments->reset(card.slug); }
    static void requestComments(ModDetailDialog &card, int page) { card.comments->request(page); }
    static void renderComments(ModDetailDialog &card) { card.comments->render(); }
    static void updateCommentLabels(ModDetailDialog &card) { card.comments->updateLabels(); }
    static QVBoxLayout *commentsList(const ModDetailDialog &card) { return card.comments->commentsList; }

    // The file-list window.
    static void showFileList(ModDetailDialog &card) { card.showFileList(); }
    // As a QPointer this reads null after the file-list window is destroyed, so check it before
    // each use, also after an earlier showFileList().
    static QPointer<QDialog> &fileListWindow(ModDetailDialog &card) { return card.fileListWindow; }
};
