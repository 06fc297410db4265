// The program's entry: every argument is an entry, the first included (the
// setup library starts the program with the keyword first).
#include "Halvard.h"

#include <platform/ext.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (!platform::ext::machineStateUsable(L"halvard", platform::ext::Tell::Console)) return EXIT_FAILURE;
  return HalvardMain(argc, argv);
}
