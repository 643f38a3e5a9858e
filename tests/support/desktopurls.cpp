/*
 * Records http and https links that the application opens, from construction to destruction.
 */
#include "tests/support/desktopurls.h"

#include <QDesktopServices>

DesktopUrlRecorder::DesktopUrlRecorder()
{
    // The method is found by its name, so it must stay an invokable openUrl.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
}

DesktopUrlRecorder::~DesktopUrlRecorder()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void DesktopUrlRecorder::openUrl(const QUrl &url)
{
    m_opened.append(url);
}
