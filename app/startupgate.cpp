/*
 * Both arrivals, force and the deadline timer lead to openIfDue, which alone decides whether to
 * open.
 */
#include "app/startupgate.h"

StartupGate::StartupGate(int deadlineMilliseconds, QObject *parent)
    : QObject(parent)
{
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] { openIfDue(true); });
    deadline.start(deadlineMilliseconds);
}

void StartupGate::changeLogsArrived()
{
    changeLogsPending = false;
    openIfDue(false);
}

void StartupGate::catalogStatusArrived()
{
    catalogPending = false;
    openIfDue(false);
}

void StartupGate::force()
{
    openIfDue(true);
}

void StartupGate::openIfDue(bool force)
{
    if (open || (!force && (changeLogsPending || catalogPending)))
        return;
    // Set before the signal, so a slot that calls back in finds the gate open and causes no second
    // signal.
    open = true;
    deadline.stop();
    emit opened();
}
