#include "jpeg_errors.h"

namespace pellam {

namespace {

[[noreturn]] void JumpOut(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JumpingJpegErrors*>(cinfo->err)->escape, 1);
}

void Silent(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallJumpingErrors(JumpingJpegErrors& errors) {
  jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
  manager->error_exit = JumpOut;
  manager->output_message = Silent;
  return manager;
}

}  // namespace pellam
