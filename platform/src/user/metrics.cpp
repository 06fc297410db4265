// System metrics of the layer's one look.
#include <win/user.h>

int GetSystemMetrics(int index) {
  constexpr int kScrollBarWidth = 17;
  return index == SM_CXVSCROLL ? kScrollBarWidth : 0;
}
