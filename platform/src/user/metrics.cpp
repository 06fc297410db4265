// System metrics of the layer's one look and its one screen.
#include <platform/window_manager.h>
#include <win/user.h>

#include <atomic>

namespace {
std::atomic<int> screenWidth{1920};
std::atomic<int> screenHeight{1080};
}  // namespace

int GetSystemMetrics(int index) {
  constexpr int kScrollBarWidth = 17;
  switch (index) {
    case SM_CXSCREEN:
      return screenWidth;
    case SM_CYSCREEN:
      return screenHeight;
    case SM_CXVSCROLL:
      return kScrollBarWidth;
    default:
      return 0;
  }
}

namespace platform {
void setScreenSize(int width, int height) {
  screenWidth = width;
  screenHeight = height;
}
}  // namespace platform
