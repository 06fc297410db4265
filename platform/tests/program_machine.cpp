// Linked into every test program: unless its environment names a machine-state
// folder (PLATFORM_MACHINE_DIR), the program gets a private temporary one,
// removed when it ends. A test that uses the machine without a folder of its
// own then neither writes into the user's machine state nor meets what
// another run of the tests left there.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class ProgramMachine {
 public:
  ProgramMachine() {
    if (const char* chosen = ::getenv("PLATFORM_MACHINE_DIR"); chosen && *chosen) return;
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "orvan-machine-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    owner_ = ::getpid();
    ::setenv("PLATFORM_MACHINE_DIR", folder_.c_str(), 1);
  }
  // A forked child that ends by exit() leaves the folder to its parent.
  ~ProgramMachine() {
    if (folder_.empty() || ::getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ProgramMachine(const ProgramMachine&) = delete;
  ProgramMachine& operator=(const ProgramMachine&) = delete;

 private:
  std::filesystem::path folder_;
  pid_t owner_ = 0;
};

const ProgramMachine programMachine;

}  // namespace
