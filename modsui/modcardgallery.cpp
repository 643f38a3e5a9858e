// The mod card's pictures: the icon and screenshot downloads with their bounds, the gallery
// card with its stage, arrows and thumbnails, the keys that step through it, and the image
// viewer.

#include "modsui/modcardgallery.h"

#include "core/servicelimits.h"
#include "mods/mods.h"
#include "modsui/boundedimage.h"
#include "modsui/modcardparts.h"
#include "modsui/modservicerequest.h"
#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

using namespace MarineUi;
using namespace ModCardParts;

namespace {

// A picture that declares more pixels than this either way is never decoded.
constexpr int kLargestImageSide = 8192;
// What the cache keeps of a picture at most: the stage and the viewer never show more.
constexpr QSize kCachedImageSize(1600, 1000);
constexpr QSize kThumbnailSize(108, 70);
constexpr QSize kThumbnailIconSize(100, 62);
// One thumbnail and the strip's spacing after it.
constexpr int kThumbnailPitch = 116;
// The stage's picture keeps this far inside its border.
constexpr int kStageInset = 14;
// Pictures on their way at a time: a mod may list thousands of screenshots.
constexpr int kImageRequestsAtOnce = 4;

QString thumbnailSheet(bool selected)
{
    if (selected)
        return StyleSheet()
            .rule("QPushButton",
                  {{"background-color", Palette::thumbnailSelected},
                   {"border", solidBorder(Palette::accentLight, 2)},
                   {"border-radius", "4px"},
                   {"color", Palette::fieldText}})
            .toString();
    return StyleSheet()
        .rule("QPushButton",
              {{"background-color", Palette::pictureWell},
               {"border", solidBorder(Palette::panelBorder)},
               {"border-radius", "4px"},
               {"color", Palette::mutedText}})
        .rule("QPushButton:hover", {{"border-color", Palette::accentLight}})
        .toString();
}

// The gallery's stage: its size comes from the gallery's layout alone. The picture it shows is
// fitted to that size, so a size hint that grew with the picture (as a push button's does with
// its icon, padding included) would widen the stage, which fits the picture larger again:
// a layout that never settles. Only the waiting text counts.
class GalleryStage : public QPushButton
{
public:
    QSize sizeHint() const override
    {
        if (!icon().isNull())
            return QSize(kStageInset, minimumHeight());
        return QPushButton::sizeHint().expandedTo(QSize(0, minimumHeight()));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// The viewer's picture: drawn as large as the label allows, its aspect kept, instead of the
// label's own pixmap, which a label would show at its own size.
class AspectImageLabel : public QLabel
{
public:
    // Set by the viewer before it asks for a repaint.
    QPixmap image;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(aspectImageTarget(image.size(), contentsRect()), image);
    }
};

} // namespace

QRect aspectImageTarget(const QSize &pixmap, const QRect &contents)
{
    const QSize size = pixmap.scaled(contents.size(), Qt::KeepAspectRatio);
    const int centreX = (contents.left() + contents.right()) / 2;
    const int centreY = (contents.top() + contents.bottom()) / 2;
    return QRect(centreX - (size.width() - 1) / 2, centreY - (size.height() - 1) / 2, size.width(),
                 size.height());
}

QSize ModCardGallery::viewerSizeFor(const QSize &available)
{
    return QSize(qMin(available.width() * 8 / 10, 1400), qMin(available.height() * 8 / 10, 900));
}

ModCardGallery::ModCardGallery(Mods *mods, QNetworkAccessManager *network, QWidget *parent)
    : QFrame(parent)
    , mods(mods)
    , network(network)
{
    setObjectName(QStringLiteral("modCardGallery"));
    styleCard(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(10);

    auto *heading = new QHBoxLayout;
    galleryTitle = makeLabel(QStringLiteral("modCardGalleryTitle"));
    styleLabel(galleryTitle, Palette::accentLight, sectionFont());
    galleryCounter = makeLabel(QStringLiteral("modCardGalleryCounter"));
    styleLabel(galleryCounter, Palette::mutedText, QStringLiteral("font-size: 10pt;"));
    heading->addWidget(galleryTitle);
    heading->addStretch();
    heading->addWidget(galleryCounter);
    layout->addLayout(heading);

    auto *row = new QHBoxLayout;
    row->setSpacing(5);
    previousButton = makeButton("modCardPrevious");
    previousButton->setText(QStringLiteral("‹"));
    previousButton->setFixedWidth(36);
    stage = new GalleryStage;
    stage->setObjectName(QStringLiteral("modCardStage"));
    stage->setMinimumHeight(230);
    stage->setCursor(Qt::PointingHandCursor);
    stage->setAutoDefault(false);
    stage->setStyleSheet(StyleSheet()
                             .rule("QPushButton",
                                   {{"background-color", Palette::pictureStage},
                                    {"color", Palette::mutedText},
                                    {"border", solidBorder(Palette::pictureStageBorder)},
                                    {"border-radius", "5px"},
                                    {"font-size", "11pt"}})
                             .rule("QPushButton:hover", {{"border-color", Palette::accentLight}})
                             .toString());
    // The picture is fitted to the stage's size, which is known only once laid out.
    stage->installEventFilter(this);
    nextButton = makeButton("modCardNext");
    nextButton->setText(QStringLiteral("›"));
    nextButton->setFixedWidth(36);
    row->addWidget(previousButton);
    row->addWidget(stage, 1);
    row->addWidget(nextButton);
    layout->addLayout(row);

    thumbnailArea = new QScrollArea;
    thumbnailArea->setObjectName(QStringLiteral("modCardThumbnails"));
    thumbnailArea->setFrameShape(QFrame::NoFrame);
    thumbnailArea->setWidgetResizable(true);
    thumbnailArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    thumbnailArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    thumbnailArea->setFixedHeight(80);
    thumbnailArea->setStyleSheet(StyleSheet()
                                     .rule("QScrollArea", {{"background", "transparent"}, {"border", "0"}})
                                     .scrollBarRules(Qt::Horizontal, 9)
                                     .toString());
    thumbnailStrip = new QWidget;
    thumbnailStrip->setStyleSheet(QStringLiteral("background: transparent;"));
    thumbnailLayout = new QHBoxLayout(thumbnailStrip);
    thumbnailLayout->setContentsMargins(0, 0, 0, 0);
    thumbnailLayout->setSpacing(8);
    thumbnailArea->setWidget(thumbnailStrip);
    layout->addWidget(thumbnailArea);

    // Left and Right step through the screenshots wherever the focus is in the gallery: its
    // buttons would take them for moving the focus, before the card saw them.
    for (const auto &key : {std::make_pair(Qt::Key_Left, -1), std::make_pair(Qt::Key_Right, 1)}) {
        auto *shortcut = new QShortcut(QKeySequence(key.first), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const int step = key.second;
        connect(shortcut, &QShortcut::activated, this, [this, step] { showImage(currentImage + step); });
    }

    connect(previousButton, &QPushButton::clicked, this, [this] { showImage(currentImage - 1); });
    connect(nextButton, &QPushButton::clicked, this, [this] { showImage(currentImage + 1); });
    connect(stage, &QPushButton::clicked, this, [this] { openImageViewer(); });

    // Nothing to show until a mod with screenshots is rendered.
    hide();
}

QString ModCardGallery::inLanguage(const BilingualText &text) const
{
    return text.in(Translator::languageOfCode(language));
}

void ModCardGallery::setMod(const QString &newSlug)
{
    if (newSlug != slug) {
        imageCache.clear();
        dropImageRequests();
    }
    slug = newSlug;
}

void ModCardGallery::setLanguage(const QString &newLanguage)
{
    const QString previous = language;
    language = newLanguage == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");
    galleryTitle->setText(inLanguage({Russian("Скриншоты"), English("Screenshots")}));
    // The waiting text of the stage and the thumbnails' tooltips.
    if (language != previous)
        updateImageControls();
}

void ModCardGallery::setViewerTitle(const QString &title)
{
    viewerTitle = title;
}

QString ModCardGallery::iconName() const
{
    return mods->catalog().value(slug).toObject().value(QLatin1String("icon")).toString();
}

void ModCardGallery::showPictures(const QStringList &names)
{
    // What waited for another mod, or for this one before, is asked for again below.
    waitingImages.clear();
    requestImage(iconName());
    // An unchanged list keeps the selected screenshot across re-renders.
    if (names != imageNames) {
        imageNames = names;
        currentImage = 0;
        rebuildThumbnails();
    }
    setVisible(!imageNames.isEmpty());
    updateImageControls();
    // The selected screenshot first, then all in order.
    if (!imageNames.isEmpty())
        requestImage(imageNames.at(currentImage));
    for (const QString &imageName : qAsConst(imageNames))
        requestImage(imageName);
}

void ModCardGallery::requestImage(const QString &name)
{
    if (name.isEmpty() || imageCache.contains(name) || pendingImages.contains(name))
        return;
    // A bare file name of the service's image folder only: never a path into another folder.
    if (QFileInfo(name).fileName() != name || name.contains(QLatin1Char('\\')))
        return;
    if (pendingImages.size() >= kImageRequestsAtOnce) {
        // Asked again while waiting: it keeps its place.
        if (!waitingImages.contains(name))
            waitingImages.append(name);
        return;
    }
    ModServiceRequest *request =
        ModServiceRequest::get(network, *mods, QStringLiteral("/mods/images/"), name, ServiceLimits::kImage, this);
    // "." and "..", which would name the folder itself or the one above it.
    if (!request)
        return;
    request->setObjectName(QStringLiteral("modCardImageRequest"));
    pendingImages.insert(name);
    connect(request, &ModServiceRequest::finished, this,
            [this, name](const ServiceReply &reply) { takeImage(name, reply); });
}

void ModCardGallery::requestImageFirst(const QString &name)
{
    if (imageCache.contains(name) || pendingImages.contains(name))
        return;
    waitingImages.removeAll(name);
    if (pendingImages.size() < kImageRequestsAtOnce)
        requestImage(name);
    else
        waitingImages.prepend(name);
}

void ModCardGallery::dropImageRequests()
{
    // Destroyed, a request stops without a word.
    const QList<ModServiceRequest *> running = findChildren<ModServiceRequest *>(
        QStringLiteral("modCardImageRequest"), Qt::FindDirectChildrenOnly);
    qDeleteAll(running);
    pendingImages.clear();
    waitingImages.clear();
}

void ModCardGallery::startWaitingImages()
{
    const QString icon = iconName();
    while (pendingImages.size() < kImageRequestsAtOnce && !waitingImages.isEmpty()) {
        const QString name = waitingImages.takeFirst();
        // Another mod may have been opened since it was asked for.
        if (name == icon || imageNames.contains(name))
            requestImage(name);
    }
}

void ModCardGallery::takeImage(const QString &name, const ServiceReply &reply)
{
    pendingImages.remove(name);
    // Another mod may have been opened meanwhile: a picture it does not use is not read.
    const bool wanted = name == iconName() || imageNames.contains(name);
    // A cut-off, over-long or timed-out transfer and an error status leave no entry, so the
    // next render asks again.
    if (wanted && reply.failure == ServiceReply::NoFailure && reply.networkError == QNetworkReply::NoError) {
        QImage image = decodeBoundedImage(reply.body, kLargestImageSide);
        if (!image.isNull()) {
            if (image.width() > kCachedImageSize.width() || image.height() > kCachedImageSize.height())
                image = image.scaled(kCachedImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            imageCache.insert(name, QPixmap::fromImage(image));
        }
    }
    updateImage(name);
    startWaitingImages();
}

void ModCardGallery::updateImage(const QString &name)
{
    if (name == iconName() && imageCache.contains(name))
        emit iconArrived(imageCache.value(name));
    // Its own thumbnails and the stage only: with thousands of screenshots, touching every
    // thumbnail for every picture that arrives would take minutes.
    for (int index = imageNames.indexOf(name); index >= 0; index = imageNames.indexOf(name, index + 1))
        updateThumbnail(index);
    if (!imageNames.isEmpty() && imageNames.value(currentImage) == name)
        updateStage();
}

void ModCardGallery::rebuildThumbnails()
{
    thumbnails.clear();
    // A new strip, filled before it is shown: buttons that join a shown strip one by one each
    // lay out the whole card as they appear. Setting it deletes the old one and its buttons.
    thumbnailStrip = new QWidget;
    thumbnailStrip->setStyleSheet(QStringLiteral("background: transparent;"));
    thumbnailLayout = new QHBoxLayout(thumbnailStrip);
    thumbnailLayout->setContentsMargins(0, 0, 0, 0);
    thumbnailLayout->setSpacing(8);
    for (int index = 0; index < imageNames.size(); ++index) {
        auto *thumbnail = new QPushButton(thumbnailStrip);
        thumbnail->setObjectName(QStringLiteral("modCardThumbnail_%1").arg(index));
        thumbnail->setFixedSize(kThumbnailSize);
        thumbnail->setCursor(Qt::PointingHandCursor);
        thumbnail->setAutoDefault(false);
        // Its look before it is first polished, which reads the sheet.
        thumbnail->setStyleSheet(thumbnailSheet(index == 0));
        connect(thumbnail, &QPushButton::clicked, this, [this, index] { showImage(index); });
        thumbnailLayout->addWidget(thumbnail);
        thumbnails.append(thumbnail);
    }
    thumbnailLayout->addStretch();
    thumbnailStrip->setMinimumWidth(imageNames.size() * kThumbnailPitch);
    thumbnailArea->setWidget(thumbnailStrip);
    thumbnailArea->setVisible(imageNames.size() > 1);
    // Every thumbnail once, the first selected.
    currentImage = 0;
    updateImageControls();
    showImage(0);
}

void ModCardGallery::showImage(int index)
{
    if (imageNames.isEmpty())
        return;
    const int count = imageNames.size();
    const int previous = currentImage;
    currentImage = (index % count + count) % count;
    galleryCounter->setText(QStringLiteral("%1 / %2").arg(currentImage + 1).arg(count));
    updateThumbnail(previous);
    updateThumbnail(currentImage);
    updateStage();
    if (currentImage < thumbnails.size())
        thumbnailArea->ensureWidgetVisible(thumbnails.at(currentImage), 50, 50);
    requestImageFirst(imageNames.at(currentImage));
}

void ModCardGallery::updateImageControls()
{
    const int count = imageNames.size();
    previousButton->setVisible(count > 1);
    nextButton->setVisible(count > 1);
    galleryCounter->setText(count == 0 ? QString()
                                       : QStringLiteral("%1 / %2").arg(currentImage + 1).arg(count));
    for (int index = 0; index < thumbnails.size(); ++index)
        updateThumbnail(index);
    updateStage();
}

void ModCardGallery::updateThumbnail(int index)
{
    QPushButton *thumbnail = thumbnails.value(index);
    if (!thumbnail)
        return;
    // A style sheet or tooltip set again restyles or tells the button anew: only on a change.
    const QString sheet = thumbnailSheet(index == currentImage);
    if (thumbnail->styleSheet() != sheet)
        thumbnail->setStyleSheet(sheet);
    // Here rather than only when made, so that a language switch reaches it too.
    const QString tip = inLanguage({Russian("Изображение %1"), English("Image %1")}).arg(index + 1);
    if (thumbnail->toolTip() != tip)
        thumbnail->setToolTip(tip);
    const QString name = imageNames.value(index);
    if (imageCache.contains(name)) {
        if (thumbnail->icon().isNull() || !thumbnail->text().isEmpty()) {
            thumbnail->setIcon(QIcon(imageCache.value(name)));
            thumbnail->setIconSize(kThumbnailIconSize);
            thumbnail->setText(QString());
        }
    } else {
        thumbnail->setText(QString::number(index + 1));
    }
}

void ModCardGallery::updateStage()
{
    if (imageNames.isEmpty())
        return;
    const QString current = imageNames.value(currentImage);
    if (!imageCache.contains(current)) {
        stage->setIcon(QIcon());
        stage->setText(inLanguage({Russian("Загрузка изображения…"), English("Loading image…")}));
        return;
    }
    const QPixmap pixmap = imageCache.value(current);
    stage->setText(QString());
    stage->setIcon(QIcon(pixmap));
    const QSize room(qMax(0, stage->width() - kStageInset), qMax(0, stage->height() - kStageInset));
    stage->setIconSize(pixmap.size().scaled(room, Qt::KeepAspectRatio));
}

bool ModCardGallery::eventFilter(QObject *watched, QEvent *event)
{
    // Fitted on the next turn, once the resize has been laid out.
    if (watched == stage && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { updateStage(); });
    return QFrame::eventFilter(watched, event);
}

bool ModCardGallery::stepImages(const QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || imageNames.isEmpty())
        return false;
    showImage(currentImage + step);
    return true;
}

void ModCardGallery::openImageViewer()
{
    if (imageNames.isEmpty() || !imageCache.contains(imageNames.value(currentImage)))
        return;

    // A child of the card, which it is modal to.
    QPointer<QDialog> viewer = new QDialog(window());
    viewer->setObjectName(QStringLiteral("modImageViewer"));
    viewer->setWindowTitle(viewerTitle);
    viewer->setWindowFlags(viewer->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    viewer->setStyleSheet(StyleSheet(QStringLiteral("QDialog#modImageViewer"))
                              .scopeRule({{"background-color", Palette::pictureStage}})
                              .toString());
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? viewerSizeFor(screen->availableGeometry().size()) : window()->size();
    viewer->resize(size);

    auto *layout = new QVBoxLayout(viewer);
    layout->setContentsMargins(14, 14, 14, 14);
    auto *row = new QHBoxLayout;
    auto *picture = new AspectImageLabel;
    picture->setObjectName(QStringLiteral("modCardFullImage"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    picture->setMinimumHeight(qMax(180, size.height() - 110));
    styleLabel(picture, Palette::fieldText);
    // The current screenshot, once it is cached; otherwise the picture shown stays.
    const auto showCurrent = [this, picture] {
        const QString name = imageNames.value(currentImage);
        if (!imageCache.contains(name))
            return;
        picture->image = imageCache.value(name);
        picture->update();
    };
    const auto arrow = [&](const QString &text, const char *objectName, int step) {
        auto *button = new QPushButton(text, viewer);
        button->setObjectName(QLatin1String(objectName));
        button->setFixedWidth(42);
        styleButton(button);
        button->setVisible(imageNames.size() > 1);
        // The card's own stage and thumbnails follow along.
        const auto go = [this, step, showCurrent] {
            showImage(currentImage + step);
            showCurrent();
        };
        connect(button, &QPushButton::clicked, viewer, go);
        // The arrow keys too, wherever the focus is in the viewer.
        auto *shortcut = new QShortcut(QKeySequence(step < 0 ? Qt::Key_Left : Qt::Key_Right), viewer);
        connect(shortcut, &QShortcut::activated, viewer, go);
        return button;
    };
    row->addWidget(arrow(QStringLiteral("‹"), "modImageViewerPrevious", -1));
    row->addWidget(picture, 1);
    row->addWidget(arrow(QStringLiteral("›"), "modImageViewerNext", 1));
    layout->addLayout(row, 1);

    auto *close = new QPushButton(inLanguage({Russian("Закрыть"), English("Close")}), viewer);
    close->setObjectName(QStringLiteral("modImageViewerClose"));
    styleButton(close);
    connect(close, &QPushButton::clicked, viewer, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    QTimer::singleShot(0, viewer, showCurrent);
    viewer->exec();
    // Gone already when the card went while the viewer ran.
    delete viewer;
}
