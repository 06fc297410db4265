// What the rest of the layer asks of the on-screen front end (front_end.cpp).
#pragma once

#include <string>

namespace platform::display {

// Rings the display's bell (MessageBeep); nothing without a display.
void ringBell();

// Why the process's windows reach no display, which no one can ever see or
// answer: DISPLAY is not set, or names a display that could not be opened
// ("cannot open display :1"), and the windows are not kept off screen on
// purpose (PLATFORM_HEADLESS). Empty when a display shows them or they are
// kept off screen. A windowed program's entry fails with it at once.
std::string missingDisplay();

}  // namespace platform::display
