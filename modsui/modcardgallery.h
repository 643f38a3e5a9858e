#pragma once

#include <QFrame>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

class BilingualText;
class Mods;
class QEvent;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QScrollArea;
struct ServiceReply;

// The mod card's pictures (object name "modCardGallery"): the gallery card with its stage,
// arrows, counter and thumbnail strip, the image viewer it opens, and the downloads of the
// shown mod's icon and screenshots with their bounds and their cache. The card shows the icon
// in its header; the gallery tells it when the icon has come.
//
// The cache holds one mod's pictures: it empties when another mod is shown.
class ModCardGallery : public QFrame
{
    Q_OBJECT

public:
    // Its requests go through the card's `network`.
    ModCardGallery(Mods *mods, QNetworkAccessManager *network, QWidget *parent = nullptr);

    // The mod whose pictures these are. Another mod's pictures go at once, with their
    // downloads, so that they never show, not even for a moment.
    void setMod(const QString &slug);
    // "en" English, any other code Russian.
    void setLanguage(const QString &language);
    // The viewer's window title: the mod's name as the card's title shows it.
    void setViewerTitle(const QString &title);
    // The screenshots of the shown mod, in order; the icon and the screenshots are asked for
    // (the selected screenshot first). An unchanged list keeps the selected screenshot; the
    // gallery shows only when there are screenshots.
    void showPictures(const QStringList &names);

    // The file name of the shown mod's icon in its catalog entry; empty when it has none.
    QString iconName() const;
    bool hasPicture(const QString &name) const { return imageCache.contains(name); }
    QPixmap picture(const QString &name) const { return imageCache.value(name); }

    // Left and Right: one screenshot back or on, when there are any; true when taken.
    bool stepImages(const QKeyEvent *event);

    // The image viewer's size on a screen whose free area is `available`: four fifths of it,
    // at most 1400x900.
    static QSize viewerSizeFor(const QSize &available);

signals:
    // The shown mod's icon has come.
    void iconArrived(const QPixmap &icon);

protected:
    // The stage fits its picture once a resize has been laid out.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ModDetailDialogTestPeer;

    QString inLanguage(const BilingualText &text) const;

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

    Mods *mods;
    QNetworkAccessManager *network;
    QString slug;
    QString language = QStringLiteral("ru");
    QString viewerTitle;
    QStringList imageNames;
    int currentImage = 0;
    // The icon and the screenshots of the shown mod by file name.
    QHash<QString, QPixmap> imageCache;
    QSet<QString> pendingImages;
    // Pictures asked for while as many as may be were on their way, first to go first.
    QStringList waitingImages;
    QList<QPushButton *> thumbnails;

    QLabel *galleryTitle = nullptr;
    QLabel *galleryCounter = nullptr;
    QPushButton *previousButton = nullptr;
    QPushButton *stage = nullptr;
    QPushButton *nextButton = nullptr;
    QScrollArea *thumbnailArea = nullptr;
    QWidget *thumbnailStrip = nullptr;
    QHBoxLayout *thumbnailLayout = nullptr;
};

// Where a picture of size `pixmap` is drawn inside `contents`: as large as fits with its
// aspect kept, centred in whole pixels (the centre rounds to the left and the top).
QRect aspectImageTarget(const QSize &pixmap, const QRect &contents);
