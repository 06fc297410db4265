// What the scan dialog takes from MFPCFG.INI beside its library (through the
// loader it shares with the engine), and the user's paper locale.
#pragma once

#include <scan_common/module_config.h>

namespace mirvo {

// The configuration read as the dialog opened (empty paths before).
const scan::ModuleConfig& MirvoConfig();
void SetMirvoConfig(scan::ModuleConfig config);

// 0 when the user's locale uses Letter paper, 1 for any other paper or none.
int IsNonLetterPaperLocale();

}  // namespace mirvo
