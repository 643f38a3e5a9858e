#pragma once

#include "core/servicelimits.h"

#include <QObject>
#include <QTimer>

// The main window's start-up gate: launch and update wait until both the change logs and a
// first catalog status have arrived, in either order. It opens once, for good: when the last
// of the two comes, when forced (the launcher's own update takes over), or when its deadline
// has passed, whatever the services do. What arrives after that still counts as arrived.
class StartupGate : public QObject
{
    Q_OBJECT

public:
    // The deadline runs from here: the shipped one unless the owner gives another, as a test
    // does that waits for it.
    explicit StartupGate(int deadlineMilliseconds = ServiceLimits::kStartupGateDeadline,
                         QObject *parent = nullptr);

    void changeLogsArrived();
    void catalogStatusArrived();
    // Opens at once.
    void force();

    bool isOpen() const { return open; }
    bool waitingForChangeLogs() const { return changeLogsPending; }
    bool waitingForCatalog() const { return catalogPending; }

signals:
    // Once, when the gate opens.
    void opened();

private:
    friend class StartupGateTestPeer;

    void openIfDue(bool force);

    QTimer deadline;
    bool changeLogsPending = true;
    bool catalogPending = true;
    bool open = false;
};
