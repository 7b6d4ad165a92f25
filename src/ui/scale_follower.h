#pragma once

namespace glx::ui {

// When the desktop changes the scale of a screen while the program runs
// (its display settings, published to X clients as Xft/DPI), Qt takes the
// new device-pixel ratio but on X11 leaves each window at its old size in
// device pixels, with a backing store of the old size: the windows show a
// clipped, half-drawn picture. The follower gives every visible top-level
// window of that screen its size again in the new scale and has it drawn
// whole. Installed once on the application; UI thread.
void followScreenScaleChanges();

} // namespace glx::ui
