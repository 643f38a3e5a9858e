#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>

class QNetworkAccessManager;
class QTimer;

// The one request class every road of the launcher sends to a service with (ServiceRequest),
// and how a request ended (ServiceReply).

// How one service request ended: the answer, or why there is none.
struct ServiceReply
{
    enum Failure {
        NoFailure, // the whole answer arrived; status tells what it says
        TransferFailed, // no whole answer: no connection, cut off in the middle, a redirect refused
        OverCap, // the body grew (or was announced) past the cap or past the length it announced,
                 // and the transfer was stopped right there
        TimedOut, // nothing arrived for as long as the idle time-out, or the deadline passed
        TooSlow, // fewer bytes than the low-speed limit asks for arrived in one of its windows
        Aborted, // stopped by the caller, by the body receiver, or by the manager going away
        UnexpectedEncoding, // the body came compressed (a Content-Encoding other than identity),
                            // which the request never asks for: refused before a byte of it
    };

    Failure failure = NoFailure;
    // Qt's error of the transfer: NoError, or the failure above, or an error status (400 and up).
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    // The HTTP status of the (last, after followed redirects) answer; 0 when none came.
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The body as it arrived; after a failure, what came before it (never more than the cap).
    // Always empty when a body receiver took the pieces.
    QByteArray body;
    // Words for how the transfer ended, as callers show them after their own text: this
    // request's own for the limits it enforces ("Сервис не ответил вовремя"), else the network
    // layer's for the failure or the error status ("Operation canceled", "... Not Found"), and
    // Qt's "Unknown error" for an answer with neither.
    QString errorText;

    // A response header by name, compared without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    // The body length the answer announced, where the body that arrives can be held against it:
    // -1 without a Content-Length, for answers that carry no body of their own (1xx, 204, 304),
    // and for a compressed body, which is announced in its compressed length.
    qint64 countableLength() const;
    // The same for any status and headers, before a reply is whole.
    static qint64 countableLength(int status, const QList<QPair<QByteArray, QByteArray>> &headers);
    bool isOk() const { return failure == NoFailure && status == 200; }
};

Q_DECLARE_METATYPE(ServiceReply)

// One GET or POST to a service, with the guards every caller needs and none should write
// again: the body cap is checked on every arrival, so a faulty server can never fill memory
// (the buffer grows with what came, it is never reserved at the cap's size), and a body that
// announces its length is held to it; bodies are asked for and taken only as sent (identity):
// the network layer would otherwise ask for gzip and deflate itself and inflate a reply
// in memory before the cap sees a byte, so a compressed body is refused instead; an idle time-out restarts
// with every byte, so a slow but steady transfer goes on, while a deadline or a low-speed limit (its Timing,
// chosen by the kind of request) still ends one that only drips; redirects are followed only under the policy
// the caller chose (none by default).
//
// Ends in exactly one finished signal, also when aborted (from any handler, the signal's own
// included), and then deletes itself and its network reply later: a caller keeps at most a
// QPointer. Destroying a running request stops it without a signal.
class ServiceRequest : public QObject
{
    Q_OBJECT

public:
    // Receives the body in pieces as it streams instead of keeping it; returns false to stop
    // the transfer, which then finishes as Aborted.
    using BodyReceiver = std::function<bool(const QByteArray &piece)>;

    static constexpr int kDefaultIdleTimeout = 30000;

    // What ends a request besides its cap; times in milliseconds, 0 for none.
    struct Timing
    {
        int idleTimeout = kDefaultIdleTimeout; // silence; every arrival starts it again
        int deadline = 0; // the whole request, from sending to the last byte
        int lowSpeedWindow = 0; // a window in which fewer than lowSpeedBytes arrived ends it
        qint64 lowSpeedBytes = 0;
    };

    // The kinds of request the launcher sends; each is shipped with its Timing, the values of
    // core/servicelimits.h.
    enum class Kind {
        ModDocument, // the mod engine's API answers and manifests: idle time-out and deadline
        ModArchive, // mod and compatibility-patch archives: idle time-out and low-speed limit
        ModWindow, // the mod windows' reads: one limit for silence and the whole request
        UpdateDocument, // update numbers and change logs: idle time-out and deadline
        UpdateArchive, // game-patch and launcher archives: idle time-out and low-speed limit
        Translation, // one request of a translation: idle time-out and deadline
    };
    static constexpr int kKinds = int(Kind::Translation) + 1;

    static Timing shippedTiming(Kind kind);

    // The Timing of every kind, a setting of each object that sends requests (the engine, the
    // updater and its downloader, a translator): the shipped ones unless its owner gives it
    // others. A test shortens them on the objects it builds, never for the whole process.
    class Timings
    {
    public:
        Timings();
        const Timing &operator[](Kind kind) const { return m_timings[size_t(kind)]; }
        Timing &operator[](Kind kind) { return m_timings[size_t(kind)]; }

    private:
        std::array<Timing, kKinds> m_timings;
    };

    ServiceRequest(QNetworkAccessManager *manager, const QUrl &url, qint64 bodyCap,
                   QObject *parent = nullptr);
    ~ServiceRequest() override;

    // Settings take effect with get() or post().
    void setHeader(const QByteArray &name, const QByteArray &value);
    void setTiming(const Timing &timing);
    void setIdleTimeout(int milliseconds);
    void setRedirectPolicy(QNetworkRequest::RedirectPolicy policy);
    void setBodyReceiver(BodyReceiver receiver);

    // Each request sends once; a second call does nothing.
    void get();
    void post(const QByteArray &body);
    // Stops a running transfer; finished (Aborted) is emitted before this returns.
    void abort();

    bool isRunning() const;
    const QUrl &url() const { return m_url; }

    // The largest piece a body receiver gets, and the most a streamed body waits in the reply
    // before it is taken: a large arrival is never buffered or copied whole.
    static constexpr qint64 kPiece = 1024 * 1024;

signals:
    // Forwarded from the transfer; total is -1 while unknown.
    void downloadProgress(qint64 received, qint64 total);
    void finished(const ServiceReply &reply);

private:
    void send(const QByteArray &verb, const QByteArray &body);
    // Moves what arrived into the body or the receiver; false, with the reason kept, when
    // the cap is passed or the receiver refuses.
    bool takeArrived();
    // Sets why the transfer ends, then aborts it: the reply's finish runs inside the abort.
    void stop(ServiceReply::Failure failure);
    // Holds the toolkit's reading ahead to what this request takes in one go.
    void limitReadAhead();
    // The answer's headers are in: a length it announces becomes the limit of its body.
    void onMetaData();
    // The end of a low-speed window: enough arrived in it, or the transfer ends.
    void onLowSpeedWindow();
    void onReplyFinished();

    QNetworkAccessManager *m_manager;
    QUrl m_url;
    qint64 m_cap;
    // The cap, or the length the answer announced where that is less.
    qint64 m_limit;
    Timing m_timing;
    QNetworkRequest::RedirectPolicy m_redirectPolicy = QNetworkRequest::ManualRedirectPolicy;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    BodyReceiver m_receiver;

    QPointer<QNetworkReply> m_reply;
    QTimer *m_idleTimer = nullptr;
    QTimer *m_deadlineTimer = nullptr;
    QTimer *m_lowSpeedTimer = nullptr;
    // What had arrived when the current low-speed window began.
    qint64 m_windowStart = 0;
    bool m_sent = false;
    bool m_finished = false;
    ServiceReply::Failure m_stopReason = ServiceReply::NoFailure;
    qint64 m_received = 0;
    QByteArray m_body;
    // The piece handed to a receiver, its buffer reused from one piece to the next.
    QByteArray m_piece;
};
