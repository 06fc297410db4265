// What the rest of the layer asks of the on-screen front end (front_end.cpp).
#pragma once

namespace platform::display {

// Rings the display's bell (MessageBeep); nothing without a display.
void ringBell();

}  // namespace platform::display
