#pragma once

#include <QString>
#include <QtGlobal>

// Finding and stopping the other running instances of this launcher, before a self-update
// restarts it. An instance is recognised by the file it runs (device and inode), never by a
// name: another program, or another folder's copy, of the same name is left alone, and the
// running file may already have been renamed by the self-update.

// The executable file of a launcher: its device and inode, and the path it was started from.
struct LauncherIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    QString path;

    // The identity of the file at path (links followed), with path as given; device and inode
    // stay 0 when the file cannot be read.
    static LauncherIdentity ofFile(const QString &path);
    bool isKnown() const { return device != 0 || inode != 0; }
};

// The running launcher's identity, recorded by main before anything can rename the file.
void setLauncherIdentity(const LauncherIdentity &identity);
const LauncherIdentity &launcherIdentity();

// Stops every other process of the real user of this one that runs the identity's file:
// SIGTERM first, SIGKILL for those still alive after the grace. A process that is gone or
// may not be signalled is skipped. Returns how many processes were signalled. An unknown
// identity matches nothing.
int stopLauncherProcesses(const LauncherIdentity &identity, int graceMilliseconds = 2000);
