// The program's entry: every argument is an entry, the first included (the
// setup library starts the program with the keyword first).
#include "Halvard.h"

#include <platform/ext.h>

int main(int argc, char** argv) {
  std::vector<CString> entries;
  for (const auto& argument : platform::ext::programArguments(argc, argv)) entries.emplace_back(argument.c_str());
  return RunCommandLine(entries);
}
