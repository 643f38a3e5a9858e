// The mod card's comments page: the discussion of the shown mod as the mod service has it,
// loaded page by page, threads with their replies indented below them. The card only reads;
// writing goes through the web site.

#include "modsui/modcardcomments.h"

#include "core/servicelimits.h"
#include "mods/mods.h"
#include "modsui/commentthreads.h"
#include "modsui/modcardparts.h"
#include "modsui/modservicerequest.h"
#include "modsui/servicejson.h"
#include "modsui/wrappinglabel.h"
#include "ui/bilingualtext.h"
#include "ui/marineui.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <limits>

using namespace MarineUi;
using namespace ModCardParts;

namespace {

// Replies step in this far per level, down to the fifth; deeper ones stay there, so a long
// exchange keeps its text readable.
constexpr int kReplyIndent = 18;
constexpr int kDeepestIndentLevel = 5;
// Rows made at a time: a few screenfuls of the smallest comments. A page may hold tens of
// thousands of comments, and a row is a handful of widgets.
constexpr int kCommentRowsAtOnce = 400;

// The texts of a comment row that follow the card's language.
struct RowTexts
{
    QString editedPrefix;
    QString copy;
    QString selectAll;
};

// The looks of the comment rows, in one sheet on the comments card: a page makes hundreds of
// rows at a time, and a sheet of each widget's own would be read once for every widget.
QString commentRowRules()
{
    const auto label = [](QRgb color, Declarations font) {
        font.prepend({"color", color});
        font.prepend({"background", "transparent"});
        return font;
    };
    return StyleSheet()
        .rule("QFrame#modCommentCard", cardLook(6))
        .rule("QLabel#modCommentAuthor",
              label(Palette::accentLight, {{"font-weight", "bold"}, {"font-size", "10pt"}}))
        .rule(QStringList {"QLabel#modCommentDate", "QLabel#modCommentEdited"},
              label(Palette::captionText, {{"font-size", "9pt"}}))
        .rule("QLabel#modCommentBody", label(Palette::fieldText, {{"font-size", "11pt"}}))
        .toString();
}

// One comment on the page: author and date, the text as typed, and when it was edited.
QWidget *commentRow(const CommentRow &comment, const RowTexts &texts)
{
    auto *row = new QWidget;
    auto *indent = new QHBoxLayout(row);
    indent->setContentsMargins(kReplyIndent * qMin(comment.depth, kDeepestIndentLevel), 0, 0, 0);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("modCommentCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 11, 14, 12);
    layout->setSpacing(7);

    auto *header = new QHBoxLayout;
    WrappingLabel *author = makeWrappingLabel(QStringLiteral("modCommentAuthor"));
    author->setText(comment.username);
    QLabel *date = makeLabel(QStringLiteral("modCommentDate"));
    date->setText(comment.created);
    header->addWidget(author);
    header->addStretch();
    header->addWidget(date, 0, Qt::AlignTop);
    layout->addLayout(header);

    WrappingLabel *body = makeWrappingLabel(QStringLiteral("modCommentBody"));
    body->setSelectable(true);
    body->setMenuTexts(texts.copy, texts.selectAll);
    body->setText(comment.body);
    layout->addWidget(body);

    if (!comment.edited.isEmpty()) {
        QLabel *edited = makeLabel(QStringLiteral("modCommentEdited"));
        edited->setText(texts.editedPrefix + comment.edited);
        layout->addWidget(edited);
    }

    indent->addWidget(card);
    return row;
}

} // namespace

ModCardComments::ModCardComments(Mods *mods, QNetworkAccessManager *network, QScrollArea *page,
                                 QWidget *parent)
    : QFrame(parent)
    , mods(mods)
    , network(network)
    , pageArea(page)
{
    setObjectName(QStringLiteral("modCardComments"));
    styleCard(this);
    setStyleSheet(styleSheet() + commentRowRules());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    commentsTitle = makeLabel(QStringLiteral("commentsTitle"));
    styleLabel(commentsTitle, Palette::accentLight, QStringLiteral("font: bold 15pt Georgia;"));
    commentsRefreshButton = makeButton("commentsRefreshButton");
    header->addWidget(commentsTitle);
    header->addStretch();
    header->addWidget(commentsRefreshButton);
    layout->addLayout(header);

    commentsStatus = makeLabel(QStringLiteral("commentsStatus"), true);
    styleLabel(commentsStatus, Palette::mutedText, QStringLiteral("font-size: 10pt;"));
    layout->addWidget(commentsStatus);

    commentsList = new QVBoxLayout;
    commentsList->setSpacing(10);
    layout->addLayout(commentsList);

    commentsMoreButton = makeButton("commentsMoreButton");
    layout->addWidget(commentsMoreButton, 0, Qt::AlignHCenter);

    connect(commentsRefreshButton, &QPushButton::clicked, this, [this] { request(1); });
    connect(commentsMoreButton, &QPushButton::clicked, this, [this] { requestMore(); });
    // Further comment rows as the player nears the end of those shown: after the layout that
    // moved the end, never inside it.
    commentRowsCheck = new QTimer(this);
    commentRowsCheck->setSingleShot(true);
    commentRowsCheck->setInterval(0);
    connect(commentRowsCheck, &QTimer::timeout, this, [this] { showCommentRowsInSight(); });
    QScrollBar *pageBar = pageArea->verticalScrollBar();
    const auto rowsInSight = [this] { commentRowsCheck->start(); };
    connect(pageBar, &QScrollBar::valueChanged, this, rowsInSight);
    connect(pageBar, &QScrollBar::rangeChanged, this, rowsInSight);
}

QString ModCardComments::inLanguage(const BilingualText &text) const
{
    return text.in(Translator::languageOfCode(language));
}

void ModCardComments::setLanguage(const QString &newLanguage)
{
    language = newLanguage == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");
    render();
}

bool ModCardComments::takeTotal(int total)
{
    if (commentsLoaded || commentsReply)
        return false;
    commentsTotalComments = total;
    return true;
}

void ModCardComments::requestMore()
{
    if (commentsPage < std::numeric_limits<int>::max())
        request(commentsPage + 1);
}

void ModCardComments::reset(const QString &newSlug)
{
    // Forgotten before it is stopped: whatever the stop brings is then no page of this card.
    if (ModServiceRequest *running = commentsReply.data()) {
        commentsReply = nullptr;
        delete running;
    }
    slug = newSlug;
    loadedComments = QJsonArray();
    commentsPage = 0;
    commentsPages = 0;
    commentsTotalThreads = 0;
    commentsTotalComments =
        ServiceJson::wholeCount(mods->catalog().value(slug).toObject().value(QLatin1String("comment_count")));
    commentsLoaded = false;
    commentsFailed = false;
    render();
}

void ModCardComments::request(int pageNumber)
{
    if (slug.isEmpty() || pageNumber < 1 || commentsReply)
        return;
    if (pageNumber == 1) {
        loadedComments = QJsonArray();
        commentsLoaded = false;
        commentsFailed = false;
        render();
    }

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("page"), QString::number(pageNumber));
    ModServiceRequest *request = ModServiceRequest::get(
        network, *mods, QStringLiteral("/mods/api/comments/"), slug, ServiceLimits::kCommentPage, this,
        {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}}, query);
    // A slug of "." or ".." would name another path of the service: no discussion to load.
    if (!request) {
        commentsFailed = true;
        updateLabels();
        return;
    }
    commentsReply = request;
    const QString requestSlug = slug;
    connect(request, &ModServiceRequest::finished, this,
            [this, request, requestSlug, pageNumber](const ServiceReply &reply) {
                takeCommentPage(request, requestSlug, pageNumber, reply);
            });
    updateLabels();
}

void ModCardComments::takeCommentPage(const ModServiceRequest *request, const QString &requestSlug, int page,
                                      const ServiceReply &reply)
{
    // The request deletes itself after this.
    if (request != commentsReply || requestSlug != slug)
        return;
    commentsReply = nullptr;

    CommentPage answer;
    const bool good = reply.failure == ServiceReply::NoFailure && reply.networkError == QNetworkReply::NoError
        && reply.status == 200 && CommentThreads::readPage(reply.body, &answer);
    if (good) {
        for (const QJsonValue &thread : qAsConst(answer.comments))
            loadedComments.append(thread);
        // The rows already shown stay: a further page only adds its own, in sight when the
        // player is at the end, as after "Load more".
        commentRows += CommentThreads::rows(answer.comments);
        commentsPage = page;
        commentsPages = answer.pages;
        commentsTotalThreads = answer.totalThreads;
        commentsTotalComments = answer.totalComments;
        commentsLoaded = true;
        commentsFailed = false;
        showCommentRowsInSight();
    } else {
        // The pages already shown stay; the player may try the next one again.
        commentsFailed = true;
    }
    updateLabels();
}

void ModCardComments::render()
{
    while (QLayoutItem *item = commentsList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    commentRows = CommentThreads::rows(loadedComments);
    shownCommentRows = 0;
    showMoreCommentRows();
    updateLabels();
}

void ModCardComments::showMoreCommentRows()
{
    const RowTexts texts {inLanguage({Russian("Изменён: "), English("Edited: ")}),
                          inLanguage({Russian("Копировать"), English("Copy")}),
                          inLanguage({Russian("Выделить всё"), English("Select all")})};
    const int end = qMin(commentRows.size(), shownCommentRows + kCommentRowsAtOnce);
    if (shownCommentRows >= end)
        return;
    // The rows go into a block of their own, made before it joins the page: a row that joins
    // a page on show lays the whole page out when it appears, each row once.
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("modCommentRows"));
    auto *blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(commentsList->spacing());
    for (; shownCommentRows < end; ++shownCommentRows)
        blockLayout->addWidget(commentRow(commentRows.at(shownCommentRows), texts));
    commentsList->addWidget(block);
}

void ModCardComments::showCommentRowsInSight()
{
    if (shownCommentRows >= commentRows.size())
        return;
    const QScrollBar *bar = pageArea->verticalScrollBar();
    // The card shows its comments page, where this card lies, only on its comments tab.
    const bool onShow = isVisibleTo(pageArea->widget());
    const bool endInSight = onShow && bar->value() >= bar->maximum() - bar->pageStep();
    if (shownCommentRows < kCommentRowsAtOnce || endInSight)
        showMoreCommentRows();
}

void ModCardComments::updateLabels()
{
    commentsTitle->setText(
        inLanguage({Russian("Комментарии: %1"), English("Comments: %1")}).arg(commentsTotalComments));

    const bool loading = commentsReply;
    commentsRefreshButton->setText(inLanguage({Russian("Обновить"), English("Refresh")}));
    commentsRefreshButton->setEnabled(!loading);
    commentsMoreButton->setText(inLanguage({Russian("Показать ещё"), English("Load more")}));
    commentsMoreButton->setVisible(commentsLoaded && commentsPage < commentsPages);
    commentsMoreButton->setEnabled(!loading);

    QString status;
    if (loading)
        status = inLanguage({Russian("Загрузка комментариев…"), English("Loading comments…")});
    else if (commentsFailed)
        status = inLanguage({Russian("Не удалось загрузить комментарии. Попробуйте обновить."),
                             English("Could not load comments. Try refreshing.")});
    else if (commentsLoaded && !loadedComments.isEmpty())
        status = inLanguage({Russian("Показано обсуждений: %1 из %2"), English("Threads shown: %1 of %2")})
                     .arg(loadedComments.size())
                     .arg(commentsTotalThreads);
    else if (commentsLoaded)
        status = inLanguage({Russian("Пока нет комментариев."), English("No comments yet.")});
    commentsStatus->setText(status);
    emit labelsUpdated();
}
