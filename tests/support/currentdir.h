#pragma once

#include <QDir>
#include <QString>

// The launcher runs in the game folder: relative paths of the game's files resolve there.
// Makes a folder the working directory for the life of the object.
class CurrentDir
{
public:
    explicit CurrentDir(const QString &path)
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~CurrentDir() { QDir::setCurrent(m_previous); }
    CurrentDir(const CurrentDir &) = delete;
    CurrentDir &operator=(const CurrentDir &) = delete;

private:
    QString m_previous;
};
