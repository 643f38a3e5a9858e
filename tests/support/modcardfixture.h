#pragma once

// The world of a mod card test: the library window's world (game folder, mod service on
// 127.0.0.1, the real engine, the window) and the card, a child of the window as the window
// makes it.

#include "modsui/moddetaildialog.h"
#include "tests/support/moddetaildialogtestpeer.h"
#include "tests/support/modswindowfixture.h"

#include <QJsonObject>
#include <QLabel>
#include <QUrl>
#include <QtTest>

#include <memory>

class ModCardFixture : public ModsWindowFixture
{
public:
    // The catalog as the engine finds it in its cache at the start, the engine, the window
    // and the card.
    void start()
    {
        cacheCatalog();
        ModsWindowFixture::start();
        // What the window asked for its own panel is no request of the card.
        const bool idle = waitForEngineIdle(*mods);
        requestsBeforeCard = service.server.requestCount();
        card = new ModDetailDialog(mods.get(), window.get());
        QVERIFY2(idle, "the window's own requests never ended");
    }

    // The requests the service has seen since the card was made.
    QList<HttpTestRequest> requestsSinceStart() const
    {
        return service.server.requests().mid(requestsBeforeCard);
    }

    // The engine and the card alone, for tests that count the card's requests: the library
    // window asks for table icons of its own.
    void startAlone()
    {
        cacheCatalog();
        mods = std::make_unique<Mods>(catalogUrl, game.path());
        mods->setRequestTimings(requestTimings);
        requestsBeforeCard = service.server.requestCount();
        alone = std::make_unique<ModDetailDialog>(mods.get());
        card = alone.get();
    }

    template<typename Widget>
    Widget *cardWidget(const QString &objectName) const
    {
        return card->findChild<Widget *>(objectName);
    }

    QString factValue(const QString &key) const
    {
        return cardWidget<QLabel>(QStringLiteral("modCardFactValue_") + key)->text();
    }

    // The detail requests the service has seen for the slug, each with its query.
    QList<HttpTestRequest> detailRequests(const QString &slug) const
    {
        const QByteArray path = "/mods/api/detail/" + QUrl::toPercentEncoding(slug);
        QList<HttpTestRequest> matching;
        for (const HttpTestRequest &request : requestsSinceStart()) {
            if (request.path == path)
                matching.append(request);
        }
        return matching;
    }

    ModDetailDialog *card = nullptr; // owned by the window, or by alone
    std::unique_ptr<ModDetailDialog> alone; // goes before the engine it is connected to
    int requestsBeforeCard = 0;
};
