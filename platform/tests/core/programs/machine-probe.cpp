// A child for the machine-folder tests: prints the machine-state folder the
// layer takes in the environment it was given, then for each argument the
// store folder of that name; "delete-at-reboot" records a deletion at the
// next restart instead (the files store). The layer ends it with a message
// when it refuses a folder.
#include <platform/machine.h>
#include <win/files.h>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line out before a refusal ends the process
  std::printf("%s\n", platform::machineDir().c_str());
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "delete-at-reboot")
      std::printf("%d\n", MoveFileExW(L"C:\\file.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    else
      std::printf("%s\n", platform::machinePath(argv[i]).c_str());
  }
  return 0;
}
