#pragma once

#include "core/servicerequest.h"

// The times of a test, for the objects it builds and gives them to (an engine, an updater, a
// translator, a window through its fixture); every other object keeps the shipped ones.
// Built whole: every kind with an idle time-out of `idleMs`, and, where the kind has them, a
// deadline and a low-speed window of `limitMs` (the low-speed amount as shipped).
class ShortTimings : public ServiceRequest::Timings
{
public:
    ShortTimings(int idleMs, int limitMs)
    {
        for (int index = 0; index < ServiceRequest::kKinds; ++index) {
            ServiceRequest::Timing &timing = (*this)[ServiceRequest::Kind(index)];
            timing.idleTimeout = idleMs;
            if (timing.deadline > 0)
                timing.deadline = limitMs;
            if (timing.lowSpeedWindow > 0)
                timing.lowSpeedWindow = limitMs;
        }
    }

    // The shipped times with shorter idle time-outs for the mod engine's API answers and
    // manifests and for its archives, so that no test waits for the shipped 15 s and 30 s; the
    // deadlines and the low-speed limit as shipped.
    static ServiceRequest::Timings modEngineIdle(int apiMs, int archiveMs)
    {
        ServiceRequest::Timings timings;
        timings[ServiceRequest::Kind::ModDocument].idleTimeout = apiMs;
        timings[ServiceRequest::Kind::ModArchive].idleTimeout = archiveMs;
        return timings;
    }
    // The shipped times with a shorter idle time-out for the requests of a translation; the
    // deadline as shipped.
    static ServiceRequest::Timings translationIdle(int ms)
    {
        ServiceRequest::Timings timings;
        timings[ServiceRequest::Kind::Translation].idleTimeout = ms;
        return timings;
    }
    // The shipped times with a shorter limit for the mod windows' reads, for silence and the
    // whole request alike.
    static ServiceRequest::Timings modWindowLimit(int ms)
    {
        ServiceRequest::Timings timings;
        timings[ServiceRequest::Kind::ModWindow].idleTimeout = ms;
        timings[ServiceRequest::Kind::ModWindow].deadline = ms;
        return timings;
    }
};
