#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Takes the place of the desktop's browser for http and https links while it lives: every
// QDesktopServices::openUrl of such a link is recorded here and no browser starts.
class DesktopUrlRecorder : public QObject
{
    Q_OBJECT

public:
    DesktopUrlRecorder();
    ~DesktopUrlRecorder() override;

    QList<QUrl> opened() const { return m_opened; }

public slots:
    void openUrl(const QUrl &url);

private:
    QList<QUrl> m_opened;
};
