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
        OverCap, // the body grew past the cap and the transfer was stopped right there
        TimedOut, // nothing arrived for as long as the idle time-out
        Aborted, // stopped by the caller, by the body receiver, or by the manager going away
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
    // The network layer's own words for how the transfer ended, as callers show them after
    // their own text: the failure or the error status ("Operation canceled", "... Not Found"),
    // and Qt's "Unknown error" for an answer with neither.
    QString errorText;

    // A response header by name, compared without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    // The body length the answer announced, where the body that arrives can be held against it:
    // -1 without a Content-Length, for answers that carry no body of their own (1xx, 204, 304),
    // and for a compressed body, which is announced in its compressed length.
    qint64 countableLength() const;
    bool isOk() const { return failure == NoFailure && status == 200; }
};

Q_DECLARE_METATYPE(ServiceReply)

// One GET or POST to a service, with the guards every caller needs and none should write
// again: the body cap is checked on every arrival, so a faulty server can never fill memory
// (the buffer grows with what came, it is never reserved at the cap's size); an idle time-out
// restarts with every byte, so a slow but steady transfer goes on; redirects are followed only
// under the policy the caller chose (none by default).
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

    ServiceRequest(QNetworkAccessManager *manager, const QUrl &url, qint64 bodyCap,
                   QObject *parent = nullptr);
    ~ServiceRequest() override;

    // Settings take effect with get() or post().
    void setHeader(const QByteArray &name, const QByteArray &value);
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

    static constexpr int kDefaultIdleTimeout = 30000;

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
    void onReplyFinished();

    QNetworkAccessManager *m_manager;
    QUrl m_url;
    qint64 m_cap;
    int m_idleTimeout = kDefaultIdleTimeout;
    QNetworkRequest::RedirectPolicy m_redirectPolicy = QNetworkRequest::ManualRedirectPolicy;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    BodyReceiver m_receiver;

    QPointer<QNetworkReply> m_reply;
    QTimer *m_idleTimer = nullptr;
    bool m_sent = false;
    bool m_finished = false;
    ServiceReply::Failure m_stopReason = ServiceReply::NoFailure;
    qint64 m_received = 0;
    QByteArray m_body;
};
