#pragma once

#include "app/startupgate.h"
#include "core/servicelimits.h"

// The start-up gate's deadline for tests: shortened while an object of this class lives, for
// every gate made meanwhile (also the main window's own).
class StartupGateTestPeer
{
public:
    explicit StartupGateTestPeer(int deadlineMilliseconds)
    {
        StartupGate::deadlineMilliseconds = deadlineMilliseconds;
    }
    ~StartupGateTestPeer() { StartupGate::deadlineMilliseconds = ServiceLimits::kStartupGateDeadline; }
    StartupGateTestPeer(const StartupGateTestPeer &) = delete;
    StartupGateTestPeer &operator=(const StartupGateTestPeer &) = delete;

    static int deadline(const StartupGate &gate) { return gate.deadline.interval(); }
};
