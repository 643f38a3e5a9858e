#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextEdit>

// Every line a text view showed, in order, across the times it was cleared: the report lines
// an operation appended before the change log took their place again are still there.
// Header-only, for the updater's tests.
class ViewTranscript
{
public:
    explicit ViewTranscript(QTextEdit &view)
    {
        m_connection = QObject::connect(&view, &QTextEdit::textChanged, [this, &view] {
            const QString text = view.toPlainText();
            // Lines are only ever appended; anything else begins the view anew.
            if (!text.startsWith(m_current))
                m_pages.append(m_current);
            m_current = text;
        });
    }
    ~ViewTranscript() { QObject::disconnect(m_connection); }
    ViewTranscript(const ViewTranscript &) = delete;
    ViewTranscript &operator=(const ViewTranscript &) = delete;

    // The lines of every page the view held, the current one last; empty pages left out.
    QStringList lines() const
    {
        QStringList all;
        for (const QString &page : m_pages + QStringList {m_current}) {
            if (!page.isEmpty())
                all += page.split(QLatin1Char('\n'));
        }
        return all;
    }
    // The lines up to the first one that is `stop`.
    QStringList linesBefore(const QString &stop) const
    {
        const QStringList all = lines();
        const int end = all.indexOf(stop);
        return end < 0 ? all : QStringList(all.mid(0, end));
    }
    void clear()
    {
        m_pages.clear();
        m_current.clear();
    }

private:
    QMetaObject::Connection m_connection;
    QStringList m_pages;
    QString m_current;
};
