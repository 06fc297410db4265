// What the rest of the layer asks of the on-screen front end (front_end.cpp).
#pragma once

#include <string>

namespace platform::display {

// Rings the display's bell (MessageBeep); nothing without a display.
void ringBell();

// The display DISPLAY names, once the process showed a window although that
// display could not be opened (its user's session ended for it); empty
// otherwise. A windowed program's entry fails with it.
std::string unopenedDisplayShown();

}  // namespace platform::display
