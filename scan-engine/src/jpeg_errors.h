// libjpeg's error exit must never return into the library: ours jumps back
// to the caller's setjmp with the codec object intact for destruction.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace pellam {

struct JumpingJpegErrors {
  jpeg_error_mgr manager{};
  std::jmp_buf escape;
};

// Installs the jumping exit (and silences libjpeg's warnings on stderr).
jpeg_error_mgr* InstallJumpingErrors(JumpingJpegErrors& errors);

}  // namespace pellam
