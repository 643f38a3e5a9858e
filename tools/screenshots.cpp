#include "tools/screenshots.h"

#include <algorithm>

namespace {

// Filled by the static registrations before main() runs; one list whatever their order.
QList<Screenshot> &registry()
{
    static QList<Screenshot> shots;
    return shots;
}

} // namespace

ScreenshotRegistration::ScreenshotRegistration(Screenshot shot)
{
    registry().append(std::move(shot));
}

QList<Screenshot> registeredScreenshots()
{
    QList<Screenshot> shots = registry();
    std::sort(shots.begin(), shots.end(),
              [](const Screenshot &a, const Screenshot &b) { return a.name < b.name; });
    return shots;
}
