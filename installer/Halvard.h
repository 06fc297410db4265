// Halvard, the driver installer: one operation named by the command line,
// its outcome in the process exit code, which the setup library hands on.
#pragma once

#include <win/cstring.h>

#include <vector>

enum InstallerExitCode : int {
  kInstallerDone = 0,            // the operation ran to its end, or found nothing to do
  kInstallerNoClassLibrary = 1,  // the class library cannot be initialised
  kInstallerWindowsTooOld = 3,   // Windows older than Vista (Install, Uninstall)
  kInstallerUpdateFailed = 5,    // newdev or its update function missing, an update failed, or the
                                 // operation ended by an exception
  kInstallerScannerPresent = 9,  // the scanner's still-image interface is there: nothing installed
  kInstallerInfMissing = 11,     // the INF file does not exist (driver updates)
  kInstallerNoKeyword = 12,      // no keyword with enough arguments in the command line
};

// Walks the entries from the first for the first keyword ("Install",
// "Uninstall", "UpdateAPPDriver", "UpdatePrinterDriver", without regard to
// case) with enough entries behind it, runs its operation with them and
// answers the exit code.
int RunCommandLine(const std::vector<CString>& entries);

// The program's entry: the arguments as entries (argv[0] included, as a wide
// console entry receives them) to RunCommandLine; an exception ends the run
// with kInstallerUpdateFailed.
int HalvardMain(int argc, char** argv) noexcept;
