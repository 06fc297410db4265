// The program's entry: every argument is an entry, the first included (the
// setup library starts the program with the keyword first).
#include "Halvard.h"

#include <platform/ext.h>

int main(int argc, char** argv) {
  // Without the machine state (its device tree, driver store and registry)
  // the device installation functions cannot start.
  if (!platform::ext::machineStateUsable(L"halvard", platform::ext::Tell::Console)) return kInstallerNoClassLibrary;
  return HalvardMain(argc, argv);
}
