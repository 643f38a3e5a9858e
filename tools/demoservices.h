#pragma once

#include "tests/support/fakeupdateservice.h"
#include "tests/support/httptestserver.h"
#include "tools/democontent.h"

#include <QObject>
#include <QUrl>

// The demo's mod service and update service on the tests' HTTP server: one server on
// 127.0.0.1 that answers the launcher's requests of both from DemoContent. Only GET requests
// for the paths below are answered; anything else, and every name that is not a plain file
// name, slug or change-log key of the content ("..", a "/" or "\" after decoding), gets a 404.
//
//   <catalog path>                      catalog, with an ETag; 304 for a matching If-None-Match
//   /mods/api/updates                   updates feed, with an ETag and 304 likewise
//   /mods/api/stats                     statistics
//   /mods/api/compatibility             no compatibility patches
//   /mods/api/detail/<slug>?lang=ru|en  detail documents
//   /mods/api/comments/<slug>?page=N    comment pages
//   /mods/api/files/<slug>              file lists
//   /mods/manifest/<name>, /mods/download/<name>, /mods/images/<name>, /mods/detail/<slug>
//   /zel/gamecljsonnum, /zel/launchcljsonnum          change-log numbers (FakeUpdateService)
//   /zel/fixcljson, /zel/launchcljson                 change logs
//   /zel/download_fix/<key>                           game patches, with X-File-Checksum
//                                                     and X-File-Name
class DemoServices : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kCatalogPath = "/mods/api/catalog";

    explicit DemoServices(QObject *parent = nullptr);

    // Content made earlier, so that several services need not draw their pictures again.
    void setContent(const DemoContent &content) { m_content = content; }
    // Builds the content unless it was set, and listens on 127.0.0.1 (port 0: a free port);
    // false, with a reason, when either fails.
    bool start(quint16 port = 0, QString *error = nullptr);
    quint16 port() const { return m_server.port(); }
    // What the launcher's ZEL_MODS_CATALOG_URL names.
    QUrl catalogUrl() const;
    // What the launcher's ZEL_TEST_UPDATER_URL names.
    QUrl updaterUrl() const;
    const DemoContent &content() const { return m_content; }
    HttpTestServer &server() { return m_server; }
    // The update service's half, for a picture that needs another offer than the content's.
    FakeUpdateService &updates() { return m_updates; }

signals:
    // Every request with the status it was answered with.
    void answered(const QByteArray &method, const QByteArray &target, int status);

private:
    HttpTestReply answer(const HttpTestRequest &request);
    HttpTestReply modServiceAnswer(const HttpTestRequest &request);
    void serveReleases();

    DemoContent m_content;
    HttpTestServer m_server;
    // Never listens: the demo's server hands it the update service's requests.
    FakeUpdateService m_updates;
    int m_updatesServed = 0;
};
