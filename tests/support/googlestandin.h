#pragma once

// The Google translate endpoint on our test server, for the change-log tests: each text comes
// back marked, and with markup, which a view must show as it stands. While the object lives,
// every translator of the process asks it.

#include "tests/support/httptestserver.h"
#include "translate/webtranslator.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

struct GoogleStandIn
{
    HttpTestServer server;
    // Every request read and never answered.
    bool silent = false;
    // The first request's answer keeps its body until server.releaseHeld().
    bool holdFirst = false;
    // Texts answered with an HTTP error status instead of their translation.
    QHash<QString, int> statusFor;

    GoogleStandIn()
    {
        server.setHandler([this](const HttpTestRequest &request, HttpTestReply *reply) {
            if (request.path != "/translate_a/single")
                return false;
            if (silent) {
                reply->silent = true;
                return true;
            }
            const QString text = request.query.queryItemValue("q", QUrl::FullyDecoded);
            if (statusFor.contains(text)) {
                *reply = HttpTestReply::withStatus(statusFor.value(text));
                return true;
            }
            const QJsonArray sentence {translated(text), text};
            const QJsonArray root {QJsonArray {sentence}, QJsonValue(), QStringLiteral("ru")};
            *reply = HttpTestReply::ok(QJsonDocument(root).toJson(QJsonDocument::Compact));
            reply->holdBody = holdFirst && server.requestCount() == 1;
            return true;
        });
    }
    bool listen(quint16 port = 0)
    {
        if (!server.listen(port))
            return false;
        WebTranslator::setEndpointBase(WebTranslator::GoogleWeb, server.url());
        return true;
    }
    ~GoogleStandIn()
    {
        WebTranslator::setEndpointBase(WebTranslator::GoogleWeb, QUrl());
    }
    static QString translated(const QString &text) { return "<b>EN</b> " + text; }
    QStringList askedTexts() const
    {
        QStringList texts;
        for (const HttpTestRequest &request : server.requests())
            texts << request.query.queryItemValue("q", QUrl::FullyDecoded);
        return texts;
    }
};
