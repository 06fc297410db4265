/*
 * Keeps anchored control ids with their flags and, on each later resize of the page, shifts or
 * stretches every control it finds by the client-size change since the last recorded size.
 */
#include "ResizeAnchors.h"

#include "Trace.h"

void ResizeAnchors::Add(int first, int last, uint32_t flags) {
  // Each id shares one word with its flags: id 1001 (0x3E9) with kMoveDown packs as 0x000203E9, so
  // ids must fit in 16 bits.
  for (int id = first; id <= last; ++id) anchors_.push_back(static_cast<uint32_t>(id) | flags << 16);
}

void ResizeAnchors::Start(CWnd& page) {
  CRect client;
  page.GetClientRect(&client);
  OnSize(page, client.Width(), client.Height());
}

void ResizeAnchors::OnSize(CWnd& page, int width, int height) {
  const bool first = width_ == 0 && height_ == 0;
  const int dx = width - width_, dy = height - height_;
  width_ = width;
  height_ = height;
  if (first || (dx == 0 && dy == 0)) return;
  for (uint32_t anchor : anchors_) {
    const int id = static_cast<int>(anchor & 0xFFFF);
    const uint32_t flags = anchor >> 16;
    CWnd* control = page.GetDlgItem(id);
    if (!control) {
      WriteTrace(L"Control ID - %d NOT FOUND!!\n", id);
      continue;
    }
    CRect place;
    control->GetWindowRect(&place);
    page.ScreenToClient(&place);
    // When both flags of an axis are set, widening wins over moving right and growing taller over
    // moving down.
    if (flags & kWiden) {
      place.right += dx;
    } else if (flags & kMoveRight) {
      place.OffsetRect(dx, 0);
    }
    if (flags & kTaller) {
      place.bottom += dy;
    } else if (flags & kMoveDown) {
      place.OffsetRect(0, dy);
    }
    control->MoveWindow(&place);
  }
}
