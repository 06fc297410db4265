#include "jpeg_errors.h"

#include <jerror.h>

namespace pellam {

namespace {

[[noreturn]] void JumpOut(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JumpingJpegErrors*>(cinfo->err)->escape, 1);
}

void Silent(j_common_ptr) {}

bool DamagedData(int code) {
  switch (code) {
    case JWRN_HIT_MARKER:       // premature end of data segment
    case JWRN_MUST_RESYNC:      // a marker where a restart marker belongs
    case JWRN_JPEG_EOF:         // premature end of the file
    case JWRN_EXTRANEOUS_DATA:  // bytes where a marker belongs
    case JWRN_HUFF_BAD_CODE:    // corrupt entropy-coded data
    case JWRN_ARITH_BAD_CODE:
    case JWRN_NOT_SEQUENTIAL:  // progressive scans out of order
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_TOO_MUCH_DATA:  // more data than the frame holds
      return true;
    default:
      return false;
  }
}

// Warnings (level -1) are counted, never printed; trace messages are dropped.
void Counted(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  ++cinfo->err->num_warnings;
  if (DamagedData(cinfo->err->msg_code)) ++reinterpret_cast<JumpingJpegErrors*>(cinfo->err)->damagedData;
}

}  // namespace

jpeg_error_mgr* InstallJumpingErrors(JumpingJpegErrors& errors) {
  jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
  manager->error_exit = JumpOut;
  manager->output_message = Silent;
  manager->emit_message = Counted;
  return manager;
}

}  // namespace pellam
