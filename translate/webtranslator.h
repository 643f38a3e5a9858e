#pragma once

#include "core/servicerequest.h"
#include "translate/translationexample.h"
#include "translate/translationoption.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVector>

class QNetworkAccessManager;
class QState;
class QStateMachine;

// The online translation client. One object runs one flow at a time: the translation of a
// text or the detection of its language, through one of the public web engines. A flow is
// a state machine of request and parse steps, one request per chunk of the text, started
// by translate() or detectLanguage() and ended by finished(), exactly once; the results and
// the error are read after it.
//
// A flow whose arguments are rejected emits finished() before the call returns, so connect
// to it before calling. A flow started while another runs ends the other first.
//
// The definitions are split by concern: webtranslator.cpp (object, flow frame, chunks,
// joining, reset, service addresses), languages.cpp (language and code tables, support
// rules), and one file per engine.
class WebTranslator : public QObject
{
    Q_OBJECT

public:
    enum Engine { Google, Yandex, Bing, LibreTranslate, Lingva };
    Q_ENUM(Engine)

    // 125 languages in alphabetical order of their names, after the two special values.
    enum Language {
        NoLanguage = -1,
        Auto,
        Afrikaans,
        Albanian,
        Amharic,
        Arabic,
        Armenian,
        Azerbaijani,
        Bashkir,
        Basque,
        Belarusian,
        Bengali,
        Bosnian,
        Bulgarian,
        Cantonese,
        Catalan,
        Cebuano,
        Chichewa,
        Corsican,
        Croatian,
        Czech,
        Danish,
        Dutch,
        English,
        Esperanto,
        Estonian,
        Fijian,
        Filipino,
        Finnish,
        French,
        Frisian,
        Galician,
        Georgian,
        German,
        Greek,
        Gujarati,
        HaitianCreole,
        Hausa,
        Hawaiian,
        Hebrew,
        HillMari,
        Hindi,
        Hmong,
        Hungarian,
        Icelandic,
        Igbo,
        Indonesian,
        Irish,
        Italian,
        Japanese,
        Javanese,
        Kannada,
        Kazakh,
        Khmer,
        Kinyarwanda,
        Klingon,
        KlingonPlqaD,
        Korean,
        Kurdish,
        Kyrgyz,
        Lao,
        Latin,
        Latvian,
        LevantineArabic,
        Lithuanian,
        Luxembourgish,
        Macedonian,
        Malagasy,
        Malay,
        Malayalam,
        Maltese,
        Maori,
        Marathi,
        Mari,
        Mongolian,
        Myanmar,
        Nepali,
        Norwegian,
        Oriya,
        Papiamento,
        Pashto,
        Persian,
        Polish,
        Portuguese,
        Punjabi,
        QueretaroOtomi,
        Romanian,
        Russian,
        Samoan,
        ScotsGaelic,
        SerbianCyrillic,
        SerbianLatin,
        Sesotho,
        Shona,
        SimplifiedChinese,
        Sindhi,
        Sinhala,
        Slovak,
        Slovenian,
        Somali,
        Spanish,
        Sundanese,
        Swahili,
        Swedish,
        Tagalog,
        Tahitian,
        Tajik,
        Tamil,
        Tatar,
        Telugu,
        Thai,
        Tongan,
        TraditionalChinese,
        Turkish,
        Turkmen,
        Udmurt,
        Uighur,
        Ukrainian,
        Urdu,
        Uzbek,
        Vietnamese,
        Welsh,
        Xhosa,
        Yiddish,
        Yoruba,
        YucatecMaya,
        Zulu
    };
    Q_ENUM(Language)

    enum TranslationError { NoFailure, BadArguments, TransportFailed, ServiceRefused, UnreadableReply };

    // The public services the engines talk to.
    enum Endpoint { GoogleWeb, YandexTranslate, YandexDictionary, YandexSpeech, BingWeb };

    explicit WebTranslator(QObject *parent = nullptr);
    ~WebTranslator() override;

    // Auto as translation or interface language stands for the default locale's language.
    void translate(const QString &text, Engine engine, Language translationLang = Auto,
                   Language sourceLang = Auto, Language uiLang = Auto);
    // The result is sourceLanguage().
    void detectLanguage(const QString &text, Engine engine);
    // Aborts the request in flight, which ends the flow with TransportFailed. A request also
    // ends by itself: at its cap (one chunk's reply is read up to 1 MiB as it arrives), after
    // its idle time-out or at its deadline (core/servicelimits.h), each ending the flow with
    // TransportFailed and the request's own words for it.
    void abort();
    bool isRunning() const;
    // How long this translator's requests wait (the Translation kind of the timings): the
    // shipped times unless its owner gives others, as a test does to end them sooner. For the
    // requests sent after the call.
    void setRequestTimings(const ServiceRequest::Timings &timings);

    // --- Results of the last flow, valid after finished() ---
    QString source() const { return m_source; }
    QString sourceTranslit() const { return m_sourceTranslit; }
    QString sourceTranscription() const { return m_sourceTranscription; }
    QString sourceLanguageName() const { return languageName(sourceLang); }
    Language sourceLanguage() const { return sourceLang; }
    QString translation() const { return m_translation; }
    QString translationTranslit() const { return m_translationTranslit; }
    QString translationLanguageName() const { return languageName(translationLang); }
    Language translationLanguage() const { return translationLang; }
    QMap<QString, QVector<TranslationOption>> translationOptions() const { return m_translationOptions; }
    QMap<QString, QVector<TranslationExample>> examples() const { return m_examples; }
    TranslationError error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    QJsonDocument toJson() const;

    // --- What the engines collect besides the translation ---
    bool isSourceTranslitEnabled() const { return m_sourceTranslitEnabled; }
    void setSourceTranslitEnabled(bool enable) { m_sourceTranslitEnabled = enable; }
    bool isTranslationTranslitEnabled() const { return m_translationTranslitEnabled; }
    void setTranslationTranslitEnabled(bool enable) { m_translationTranslitEnabled = enable; }
    bool isSourceTranscriptionEnabled() const { return m_sourceTranscriptionEnabled; }
    void setSourceTranscriptionEnabled(bool enable) { m_sourceTranscriptionEnabled = enable; }
    bool isTranslationOptionsEnabled() const { return m_translationOptionsEnabled; }
    void setTranslationOptionsEnabled(bool enable) { m_translationOptionsEnabled = enable; }
    bool isExamplesEnabled() const { return m_examplesEnabled; }
    void setExamplesEnabled(bool enable) { m_examplesEnabled = enable; }

    // --- Instances the caller chooses: LibreTranslate and Lingva; other engines ignore it ---
    void setEngineUrl(Engine engine, const QString &url);
    void setEngineApiKey(Engine engine, const QByteArray &apiKey);

    // --- Languages and codes (languages.cpp) ---
    static QString languageName(Language lang);
    // English for a locale language that has no counterpart here.
    static Language language(const QLocale &locale);
    static QString languageCode(Language lang);
    static Language language(const QString &langCode);
    // Empty for a language the engine does not translate.
    static QString languageApiCode(Engine engine, Language lang);
    static Language language(Engine engine, const QString &langCode);
    static bool isSupportTranslation(Engine engine, Language lang);
    static bool isSupportTranslit(Engine engine, Language lang);
    static bool isSupportDictionary(Engine engine, Language sourceLang, Language translationLang);

    // --- Chunks and joining ---
    // The length of the next chunk of text, at most limit.
    static int getSplitIndex(const QString &text, int limit);
    static bool isContainsSpace(const QString &text);
    // One space after a non-empty text that does not end in whitespace, before the next
    // chunk's part is appended to it.
    static void addSpaceBetweenParts(QString &text);

    // --- Service addresses ---
    // Only the scheme, host and port of base count; an empty base restores the service's
    // own HTTPS address. For the whole process, read whenever a request is built.
    static void setEndpointBase(Endpoint endpoint, const QUrl &base);
    static QUrl endpointBase(Endpoint endpoint);
    // The address of a request to a public service: its base, the path, and a query that
    // already holds its percent-encoded parts.
    static QUrl endpointUrl(Endpoint endpoint, const QString &path, const QString &query = QString());
    // A text for a query, a form body or a path: UTF-8, every byte but the unreserved
    // characters written as %XX.
    static QString encodedText(const QString &text);

    // --- Shared by every translator of the process ---
    // A random client id, made once when the program starts, that the Yandex requests send.
    static QByteArray s_yandexUcid;
    // Taken from the Bing translator page on first use.
    static QByteArray s_bingKey;
    static QByteArray s_bingToken;
    static QString s_bingIg;
    static QString s_bingIid;

signals:
    void finished();
    // The request in flight has ended, its answer kept for the parse step: what moves a flow
    // from a request step on to its parse step.
    void replyArrived(QPrivateSignal);

private slots:
    // For a chunk that is not sent: its text joins the translation as it stands.
    void skipGarbageText();
    void requestGoogleTranslate();
    void parseGoogleTranslate();
    void requestYandexTranslate();
    void parseYandexTranslate();
    void requestYandexSourceTranslit();
    void parseYandexSourceTranslit();
    void requestYandexTranslationTranslit();
    void parseYandexTranslationTranslit();
    void requestYandexDictionary();
    void parseYandexDictionary();
    void requestBingCredentials();
    void parseBingCredentials();
    void requestBingTranslate();
    void parseBingTranslate();
    void requestBingDictionary();
    void parseBingDictionary();
    void requestLibreLangDetection();
    void parseLibreLangDetection();
    void requestLibreTranslate();
    void parseLibreTranslate();
    void requestLingvaTranslate();
    void parseLingvaTranslate();

private:
    using StepSlot = void (WebTranslator::*)();
    // Whether a chunk may be sent; one that may not goes to skipGarbageText.
    using ChunkCheck = bool (*)(const QString &chunk);

    // What a parse step takes from the reply of its request.
    struct ReplyContent
    {
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorString;
        int status = 0;
        QByteArray body;
    };

    // One request and its parse step under parent; parent finishes after the parse step.
    void buildNetworkRequestState(QState *parent, StepSlot request, StepSlot parse, const QString &text);
    // One request and parse step per chunk of text, in text order, one at a time; a chunk
    // that sendable refuses takes no request.
    void buildSplitNetworkRequest(QState *parent, StepSlot request, StepSlot parse, const QString &text,
                                  int textLimit, ChunkCheck sendable = nullptr);
    // A chunk's step under parent that appends text to the translation and ends.
    void buildSkippedChunkState(QState *parent, const QString &text);
    // A step under parent that ends at once.
    static void buildEmptyState(QState *parent);
    // For a request step that finds nothing to ask: its chunk's state ends without a request.
    void skipRequest();
    // The top state of a new flow, whose end finishes the machine.
    QState *buildTopState();
    // Records the error and empties the results; a non-zero code ends the flow.
    void resetData(TranslationError error, const QString &errorString);
    // Deletes the states of an earlier flow that the machine no longer refers to.
    void releaseRetiredStates();
    // Ends a flow before it started: resetData and finished(), no request.
    void rejectArguments(const QString &message);
    // Builds the flow of the engine, or rejects it; true when there is a flow to start.
    bool buildStateMachine(Engine engine);
    bool buildDetectStateMachine(Engine engine);
    // LibreTranslate and Lingva need the instance the caller names: without one, the flow
    // is rejected.
    bool checkEngineUrl(Engine engine);
    void buildGoogleStateMachine();
    void buildGoogleDetectStateMachine();
    void buildYandexStateMachine();
    void buildYandexDetectStateMachine();
    // The loading of the translator page, while the process lacks the key or the token.
    QState *buildBingCredentialsStep();
    void buildBingStateMachine();
    void buildBingDetectStateMachine();
    void buildLibreStateMachine();
    void buildLibreDetectStateMachine();
    void buildLingvaStateMachine();
    void buildLingvaDetectStateMachine();
    // The flow's steps as states under the machine, each entered when the one before it
    // finishes, the first as the initial state; the machine finishes after the last.
    void chainSteps(const QList<QState *> &steps);

    void requestYandexTranslit(Language language);
    // A GET, sent at once; the flow's parse step gets its answer.
    ServiceRequest *sendGet(const QUrl &url);
    // A POST of an empty or form body, sent at once.
    ServiceRequest *postForm(const QUrl &url, const QByteArray &body,
                             const QByteArray &userAgent = QByteArray());

    // The results each reply adds, or the error it ends the flow with.
    void readGoogleReply(const ReplyContent &reply);
    void readYandexTranslateReply(const ReplyContent &reply);
    void parseYandexTranslit(const ReplyContent &reply, QString &target);
    void readYandexDictionaryReply(const ReplyContent &reply);
    void readBingCredentialsReply(const ReplyContent &reply);
    void readBingTranslateReply(const ReplyContent &reply);
    void readBingDictionaryReply(const ReplyContent &reply);
    void readLibreLangDetectionReply(const ReplyContent &reply);
    void readLibreTranslateReply(const ReplyContent &reply);
    void readLingvaReply(const ReplyContent &reply);
    // Ends the flow with the reply's own text when the transfer failed.
    bool failedTransfer(const ReplyContent &reply);
    // An HTTP error status, as opposed to a failure of the network itself (a refused
    // connection, an unknown host, a time-out), which Qt reports with codes below its content
    // errors.
    static bool answeredWithErrorStatus(const ReplyContent &reply);
    // For a reply to a flow whose source is Auto: the language the engine found becomes the
    // source. False when the step ends here: on a code the engine's table lacks, which ends
    // the flow, or in a detection, which needs nothing more.
    bool takeDetectedLanguage(Engine engine, const QString &code);
    // For a request step: the text of the state being entered.
    QString stepText() const;
    // A request of a flow, not yet sent: its body capped, its time-outs those of a translation,
    // its end kept for the parse step.
    ServiceRequest *newRequest(const QUrl &url);
    void keepReply(const ServiceRequest *request, const ServiceReply &reply);
    // For a parse step: everything of the reply that ended last, which is then released.
    ReplyContent takeReply();

    static QString engineName(Engine engine);
    static const QMap<Language, QString> *languageCodeOverrides(Engine engine);

    friend class WebTranslatorTestPeer;

    QStateMachine *stateMachine;
    QNetworkAccessManager *networkManager;
    // The states of the flow before, which the machine refers to until it starts again.
    QObject *retiredStates;
    QPointer<ServiceRequest> currentReply;
    ServiceRequest::Timing requestTiming = ServiceRequest::shippedTiming(ServiceRequest::Kind::Translation);
    // The answer of the request that ended last, until a parse step takes it.
    ReplyContent arrivedReply;
    bool replyKept = false;
    Language sourceLang = NoLanguage;
    Language translationLang = NoLanguage;
    Language uiLang = NoLanguage;
    TranslationError m_error = NoFailure;
    QString m_source;
    QString m_sourceTranslit;
    QString m_sourceTranscription;
    QString m_translation;
    QString m_translationTranslit;
    QString m_errorString;
    QByteArray libreApiKey;
    QString libreUrl;
    QString lingvaUrl;
    QMap<QString, QVector<TranslationOption>> m_translationOptions;
    QMap<QString, QVector<TranslationExample>> m_examples;
    bool m_sourceTranslitEnabled = true;
    bool m_translationTranslitEnabled = true;
    bool m_sourceTranscriptionEnabled = true;
    bool m_translationOptionsEnabled = true;
    bool m_examplesEnabled = true;
    bool onlyDetectLanguage = false;

    static const QMap<Language, QString> s_genericLanguageCodes;
    static const QMap<Language, QString> s_googleLanguageCodes;
    static const QMap<Language, QString> s_yandexLanguageCodes;
    static const QMap<Language, QString> s_bingLanguageCodes;
    static const QMap<Language, QString> s_lingvaLanguageCodes;
};
