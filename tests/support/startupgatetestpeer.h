#pragma once

#include "app/startupgate.h"

// What tests read of a start-up gate; its deadline is given to the gate itself (or to the main
// window, which passes it on).
class StartupGateTestPeer
{
public:
    static int deadline(const StartupGate &gate) { return gate.deadline.interval(); }
};
