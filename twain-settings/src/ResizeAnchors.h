// The controls of a page that follow its size: each is moved or stretched by
// the change of the page's client size since the previous WM_SIZE.
#pragma once

#include <win/afxwin.h>

#include <cstdint>
#include <vector>

class ResizeAnchors {
 public:
  enum Flags : uint32_t { kMoveRight = 1, kMoveDown = 2, kWiden = 4, kTaller = 8 };

  // Control ids from `first` to `last`, each with the flags.
  void Add(int first, int last, uint32_t flags);
  // Records the page's present size as its first: the window's first
  // WM_SIZE comes before the page object is bound to it.
  void Start(CWnd& page);
  // The page's new client size: the first only records it; each later one
  // moves and stretches the anchored controls by the change. A control the
  // page lacks is traced and skipped.
  void OnSize(CWnd& page, int width, int height);

 private:
  std::vector<uint32_t> anchors_;  // id in the low 16 bits, flags in the high 16
  int width_ = 0, height_ = 0;     // 0 until the first size
};
