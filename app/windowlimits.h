#pragma once

// How long the main window waits for the services before the player may go on without them.
// One place, beside the requests' own deadlines, so that no hanging or dripping service keeps
// the launcher from starting the game.
namespace WindowLimits {

// The start-up gate opens this long after the window was made, whatever the update service
// and the mod service do; what they answer later still reaches the window.
constexpr int kStartupGateDeadline = 60000;

} // namespace WindowLimits
