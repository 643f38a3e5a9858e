// The Lingva engine, on the instance the caller names: one GET per chunk of at most 5000
// characters, the chunk written into the path, and a reply that brings the pronunciation,
// the other translations and the definitions with it.

#include "translate/webtranslator.h"
#include "translate/replyjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QState>

namespace {
constexpr int kLingvaTextLimit = 5000;

// The chunk is the last segment of the request's path, and Qt resolves a segment "." or
// "..", also written %2E, against the path before it: the request would reach another
// path of the instance.
bool isSendableSegment(const QString &chunk)
{
    return chunk != QLatin1String(".") && chunk != QLatin1String("..");
}
} // namespace

void WebTranslator::buildLingvaStateMachine()
{
    buildSplitNetworkRequest(buildTopState(), &WebTranslator::requestLingvaTranslate,
                             &WebTranslator::parseLingvaTranslate, m_source, kLingvaTextLimit,
                             &isSendableSegment);
}

// The replies name no detected language: a detection ends with the source still Auto and
// the first chunk's translation in the results.
void WebTranslator::buildLingvaDetectStateMachine()
{
    QState *top = buildTopState();
    const QString chunk = m_source.left(getSplitIndex(m_source, kLingvaTextLimit));
    if (isSendableSegment(chunk))
        buildNetworkRequestState(top, &WebTranslator::requestLingvaTranslate,
                                 &WebTranslator::parseLingvaTranslate, chunk);
    else
        buildSkippedChunkState(top, chunk);
}

void WebTranslator::requestLingvaTranslate()
{
    const QString url = lingvaUrl + QLatin1String("/api/v1/") + languageApiCode(Lingva, sourceLang)
        + QLatin1Char('/') + languageApiCode(Lingva, translationLang) + QLatin1Char('/')
        + encodedText(stepText());
    currentReply = sendGet(QUrl(url));
}

void WebTranslator::parseLingvaTranslate()
{
    readLingvaReply(takeReply());
}

void WebTranslator::readLingvaReply(const ReplyContent &reply)
{
    if (failedTransfer(reply))
        return;
    const QJsonObject root = QJsonDocument::fromJson(reply.body).object();
    const QJsonObject info = root.value(QLatin1String("info")).toObject();

    addSpaceBetweenParts(m_translation);
    m_translation += root.value(QLatin1String("translation")).toString();

    if (m_translationTranslitEnabled) {
        addSpaceBetweenParts(m_translationTranslit);
        m_translationTranslit += info.value(QLatin1String("pronunciation"))
                                     .toObject()
                                     .value(QLatin1String("translation"))
                                     .toString();
    }

    if (m_translationOptionsEnabled) {
        for (const QJsonValue &groupValue : info.value(QLatin1String("extraTranslations")).toArray()) {
            const QJsonObject group = groupValue.toObject();
            const QString type = group.value(QLatin1String("type")).toString();
            for (const QJsonValue &value : group.value(QLatin1String("list")).toArray()) {
                const QJsonObject option = value.toObject();
                m_translationOptions[type].append(
                    {option.value(QLatin1String("word")).toString(), QString(),
                     ReplyJson::stringsOf(option.value(QLatin1String("meanings")).toArray())});
            }
        }
    }

    if (m_examplesEnabled) {
        for (const QJsonValue &groupValue : info.value(QLatin1String("definitions")).toArray()) {
            const QJsonObject group = groupValue.toObject();
            const QString type = group.value(QLatin1String("type")).toString();
            for (const QJsonValue &value : group.value(QLatin1String("list")).toArray()) {
                const QJsonObject definition = value.toObject();
                m_examples[type].append({definition.value(QLatin1String("example")).toString(),
                                         definition.value(QLatin1String("definition")).toString()});
            }
        }
    }
}
