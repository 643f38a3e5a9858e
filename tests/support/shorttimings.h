#pragma once

#include "core/servicerequest.h"

// Every kind of request with the times of a test, for the life of the object: an idle time-out
// of `idleMs`, and, where the kind has them, a deadline and a low-speed window of `limitMs`
// (the low-speed amount as shipped). The shipped times come back when it goes.
class ShortTimings
{
public:
    ShortTimings(int idleMs, int limitMs)
    {
        for (int index = 0; index < ServiceRequest::kKinds; ++index) {
            const auto kind = ServiceRequest::Kind(index);
            ServiceRequest::Timing timing = ServiceRequest::shippedTiming(kind);
            timing.idleTimeout = idleMs;
            if (timing.deadline > 0)
                timing.deadline = limitMs;
            if (timing.lowSpeedWindow > 0)
                timing.lowSpeedWindow = limitMs;
            ServiceRequest::setTimingForTests(kind, timing);
        }
    }
    ~ShortTimings() { ServiceRequest::resetTimingsForTests(); }
    ShortTimings(const ShortTimings &) = delete;
    ShortTimings &operator=(const ShortTimings &) = delete;
};
