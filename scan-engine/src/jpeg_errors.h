// libjpeg's error exit must never return into the library: ours jumps back
// out of the codec call with the codec object intact for destruction.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace pellam {

struct JumpingJpegErrors {
  jpeg_error_mgr manager{};
  std::jmp_buf escape;
  // Warnings that the image data is damaged or ended early (a marker where
  // data should be, bad codes, a premature end): libjpeg goes on and makes
  // up what is missing.
  int damagedData = 0;
};

// Installs the jumping exit (and silences libjpeg's warnings on stderr,
// counting them in num_warnings and the damaged-data ones in damagedData).
jpeg_error_mgr* InstallJumpingErrors(JumpingJpegErrors& errors);

// Runs `work`, which calls into libjpeg, and gives its result, or false when
// libjpeg gave up. This frame keeps no state of its own, so nothing is read
// after the jump that the jump could have left stale: the codec object and
// whatever `work` writes live in the caller's frame. While `work` is inside
// libjpeg it must hold no object with a destructor (the jump skips them).
template <typename Work>
[[gnu::noinline]] bool CallJpeg(JumpingJpegErrors& errors, Work&& work) {
  if (setjmp(errors.escape) != 0) return false;
  return work();
}

}  // namespace pellam
