/*
 * Answers the mod service's read requests from the fields of TestModService. One handler, set in
 * the constructor, reads them anew at each request, so a test can change an answer between two
 * requests. It returns true once the reply is filled in and false for a path it leaves alone.
 */
#include "tests/support/modservice.h"

#include <QJsonDocument>

namespace {
const QByteArray kDetailPrefix = QByteArrayLiteral("/mods/api/detail/");

HttpTestReply json(const QJsonObject &object)
{
    return HttpTestReply::ok(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

TestModService::TestModService()
{
    server.listen();
    server.setHandler([this](const HttpTestRequest &request, HttpTestReply *reply) {
        if (request.path == "/mods/api/catalog") {
            if (!catalogEtag.isEmpty() && request.header("If-None-Match") == catalogEtag)
                *reply = HttpTestReply::withStatus(304);
            else
                *reply = json(catalog);
            if (!catalogEtag.isEmpty())
                reply->header("ETag", catalogEtag);
            if (!catalogBody.isEmpty())
                reply->body = catalogBody;
            // The steps run in order and the last one wins: with 500 here the whole reply is
            // replaced, and the ETag and catalogBody set above are gone.
            if (catalogStatus != 200)
                *reply = HttpTestReply::withStatus(catalogStatus);
            // Set last, because the assignments above replace the whole reply and would drop it.
            reply->holdBody = holdCatalogBody;
            return true;
        }
        if (request.path == "/mods/api/updates") {
            *reply = json(updates);
            return true;
        }
        if (request.path == "/mods/api/stats") {
            *reply = json(stats);
            return true;
        }
        if (request.path.startsWith(kDetailPrefix)) {
            const QString slug =
                QString::fromUtf8(QByteArray::fromPercentEncoding(request.path.mid(kDetailPrefix.size())));
            if (!details.contains(slug))
                return false;
            // Works on a copy, so the language added below never ends up in the stored document.
            QJsonObject detail = details.value(slug);
            detail.insert(QStringLiteral("description_lang"),
                          request.query.queryItemValue(QStringLiteral("lang")));
            *reply = json(detail);
            return true;
        }
        return false;
    });
}
