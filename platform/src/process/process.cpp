// Child processes: started from an argument vector (no shell, no search
// path), reaped by a thread of their own that signals the process handle.
#include "start.h"

#include "elf_program.h"
#include "launch.h"

#include "../files/beneath.h"
#include "../files/nocase.h"
#include "../kernel/wait_lock.h"

#include <platform/files.h>
#include <platform/handles.h>
#include <platform/loader.h>
#include <platform/machine.h>
#include <platform/process.h>
#include <platform/utf8.h>
#include <win/files.h>
#include <win/process.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace platform {
namespace {

using ext::Descriptor;

struct ProgramName {
  std::wstring_view windowsName;
  std::string_view target;  // the project's program (CMake target)
};

// Windows' program names of the system and of this project, by the project's
// programs. A program that the system starts by a Windows name adds its line.
constexpr ProgramName kPrograms[] = {
    {L"Halvard64.exe", "halvard"},
    {L"Halvard.exe", "halvard"},
    {L"rundll32.exe", "rundll32"},
    {L"pnputil.exe", "pnputil"},
};

// Lives for the whole process: a reaper thread may outlast static destruction.
class ProcessObject : public KernelObject {
 public:
  bool waitable() const override { return true; }
  bool signalled(platform::clock::Ms) override { return ended_; }

  void ended(DWORD exitCode) {
    StateChange change;
    exitCode_ = exitCode;
    ended_ = true;
  }
  DWORD exitCode() {
    std::lock_guard lock(kernel::waitLock().mutex);
    return ended_ ? exitCode_ : STILL_ACTIVE;
  }

 private:
  // Guarded by the wait lock.
  bool ended_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
};

// The exit code of a child that another waiter reaped first (a host's own
// SIGCHLD handler that waits for any child): lost, and never to be read as
// success. No code a Linux child ends with (0 to 255, 128 + a signal).
constexpr DWORD kExitCodeLost = 0xFFFFFFFF;

DWORD exitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<DWORD>(WTERMSIG(status));
  return 128;
}

// The caller's environment with the layer's own settings as this process
// has them now, so that the child sees this machine and this system folder:
// a machine folder given relative is the caller's current folder's, not the
// one the child starts in (kept as it is only when the current folder is gone).
// Nullopt, with the last error set, when this process has no machine to hand on.
std::optional<std::vector<std::string>> childEnvironment() {
  const auto usable = machineDir();
  if (!usable) {
    SetLastError(errorFromErrno(errno));
    return std::nullopt;
  }
  const fs::path& machine = *usable;
  std::error_code error;
  const fs::path absoluteMachine = fs::absolute(machine, error);
  std::vector<std::string> env = {"PLATFORM_MACHINE_DIR=" + (error ? machine : absoluteMachine).string(),
                                  "PLATFORM_SYSTEM_DIR=" + systemDir().string()};
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with("PLATFORM_MACHINE_DIR=") && !text.starts_with("PLATFORM_SYSTEM_DIR=")) env.emplace_back(text);
  }
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

bool isExecutableFile(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

std::wstring_view fileName(std::wstring_view windowsPath) {
  const auto slash = windowsPath.find_last_of(L"\\/");
  return slash == std::wstring_view::npos ? windowsPath : windowsPath.substr(slash + 1);
}

// A full path: a drive and its root on ("C:\...", "\\?\C:\..."). Nothing
// else names a program, so that none is taken from the current folder.
bool isFullPath(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
  return path.size() >= 3 && (path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z' && path[1] == L':' &&
         (path[2] == L'\\' || path[2] == L'/');
}

// Only a name that ends in a program's extension is a program: a document
// with the execute bit (as every file on FAT or NTFS media has it) is not.
bool isProgramName(std::wstring_view name) {
  return name.size() > 4 && (detail::equalsNoCase(name.substr(name.size() - 4), L".exe") ||
                             detail::equalsNoCase(name.substr(name.size() - 4), L".com"));
}

// The same real folder: the same text once absolute, normalised and
// case-folded as the layer's names are, or the same folder on disk.
bool sameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  const auto text = [&](const fs::path& folder) {
    return detail::foldCase(fromUtf8(fs::absolute(folder, error).lexically_normal().string()));
  };
  return text(a / "") == text(b / "") || fs::equivalent(a, b, error);
}

bool isSystemFolder(const fs::path& folder) { return sameFolder(folder, hostPath(L"C:\\Windows\\System32")); }

// The program a Windows path names, or the reason there is none.
struct Program {
  fs::path file;
  DWORD error = ERROR_SUCCESS;
};

Program lookUp(std::wstring_view windowsPath) {
  const fs::path direct = isFullPath(windowsPath) ? hostPath(windowsPath) : fs::path();
  if (!direct.is_absolute()) return {{}, ERROR_FILE_NOT_FOUND};  // also a machine folder given relative
  const std::wstring_view name = fileName(windowsPath);
  const auto known = std::ranges::find_if(
      kPrograms, [&](const ProgramName& program) { return detail::equalsNoCase(program.windowsName, name); });
  const fs::path folder = direct.parent_path();
  if (known != std::end(kPrograms) && isSystemFolder(folder)) {
    // A system program is its stand-in only, however the folder is spelt:
    // a file planted in the machine's System32 is never run for it.
    const fs::path system = systemDir();
    const fs::path standIn = system.empty() ? fs::path() : system / known->target;
    return isExecutableFile(standIn) ? Program{standIn} : Program{{}, ERROR_FILE_NOT_FOUND};
  }
  if (isProgramName(name)) {
    if (isExecutableFile(direct)) return {direct};
    if (known != std::end(kPrograms) && isExecutableFile(folder / known->target)) return {folder / known->target};
  }
  std::error_code error;
  return {{}, fs::is_regular_file(direct, error) ? ERROR_BAD_EXE_FORMAT : ERROR_FILE_NOT_FOUND};
}

// The first program a command line without an application name names, as
// `find` finds it. An entry in quotes names one; an unquoted one may hold
// blanks, and each longer run of the line up to a blank is tried in turn, as
// Windows tries them ("C:\Program", then "C:\Program Files\x.exe"): the
// extension rule keeps "C:\Program" from ever being one. Each run costs a
// path look-up of its length, so that the runs of a long line of many blanks
// would cost the square of its length: past the first entry, only runs
// shorter than MAX_PATH are tried (the programs build a program's path in a
// MAX_PATH buffer), each a view of the line.
template <class Find>
fs::path firstProgramOfLine(std::wstring_view line, Find find) {
  const std::vector<std::wstring> entries = splitCommandLine(line);
  if (entries.empty()) return {};
  line.remove_prefix(std::min(line.find_first_not_of(L" \t"), line.size()));
  line = line.substr(0, line.find(L'"'));
  std::size_t end = line.find_first_of(L" \t");
  if (line.substr(0, end) != entries.front()) return find(entries.front());  // quoted, or quotes inside
  fs::path program = find(entries.front());
  while (program.empty() && end != std::wstring_view::npos) {
    end = line.find_first_of(L" \t", end + 1);
    const std::wstring_view run = line.substr(0, end);
    if (run.size() >= MAX_PATH) break;
    program = find(run);
  }
  return program;
}

// The kernel reaps at once the children of a process that ignores SIGCHLD
// (a disposition inherited across exec from a parent that ignores it) or asks
// for no ended children (SA_NOCLDWAIT): their exit codes are lost, and a wait
// for one lasts until all have ended. The layer waits for the children it
// starts, so it takes back the default (the signal is still not delivered).
void keepEndedChildren() {
  struct sigaction action {};
  if (::sigaction(SIGCHLD, nullptr, &action) != 0) return;
  const bool ignored = !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
  if (!ignored && !(action.sa_flags & SA_NOCLDWAIT)) return;
  if (ignored) action.sa_handler = SIG_DFL;
  action.sa_flags &= ~SA_NOCLDWAIT;
  ::sigaction(SIGCHLD, &action, nullptr);
}

}  // namespace

fs::path programFile(std::wstring_view windowsPath) { return lookUp(windowsPath).file; }

std::vector<std::wstring> splitCommandLine(std::wstring_view line) {
  std::vector<std::wstring> entries;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    if (i >= line.size()) return entries;
    std::wstring entry;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
      if (line[i] == L'\\') {
        std::size_t slashes = 0;
        while (i < line.size() && line[i] == L'\\') ++slashes, ++i;
        if (i < line.size() && line[i] == L'"') {
          entry.append(slashes / 2, L'\\');
          if (slashes % 2 == 1) entry += line[i++];  // an escaped quote
        } else {
          entry.append(slashes, L'\\');
        }
        continue;
      }
      if (line[i] == L'"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
          entry += L'"';  // "" inside quotes
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
        continue;
      }
      entry += line[i++];
    }
    entries.push_back(std::move(entry));
  }
}

namespace process {

fs::path resolve(std::wstring_view windowsPath) {
  Program program = lookUp(windowsPath);
  if (program.file.empty()) SetLastError(program.error);
  return program.file;
}

fs::path resolveCommandLine(std::wstring_view commandLine) {
  DWORD error = ERROR_FILE_NOT_FOUND;
  fs::path program = firstProgramOfLine(commandLine, [&](std::wstring_view name) {
    Program found = lookUp(name);
    if (found.file.empty() && error == ERROR_FILE_NOT_FOUND) error = found.error;
    return found.file;
  });
  if (program.empty()) SetLastError(error);
  return program;
}

std::optional<Descriptor> workingFolder(LPCWSTR windowsFolder) {
  if (!windowsFolder || !*windowsFolder) return Descriptor();
  const fs::path folder = hostPath(windowsFolder);
  // A folder reached through a link that leaves its drive is none: the
  // child's relative paths would start outside the machine folder. The folder
  // is held from the walk on, so that one swapped for such a link afterwards
  // is never the one entered.
  Descriptor held = folder.empty() ? Descriptor() : detail::holdFolder(folder);
  if (!held) {
    SetLastError(ERROR_DIRECTORY);
    return std::nullopt;
  }
  return held;
}

HANDLE start(const fs::path& program, const std::vector<std::wstring>& arguments, const Descriptor& folder,
             DWORD& processId) {
  // The file checked is the file started (through its descriptor): one
  // swapped in at the program's name afterwards is never run.
  const Descriptor file(::open(program.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!isElfProgram(file.get())) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  std::vector<std::string> argv;
  for (const auto& argument : arguments) argv.push_back(toUtf8(argument));
  if (argv.empty()) argv.emplace_back();
  auto env = childEnvironment();
  if (!env) return nullptr;
  auto argp = pointers(argv);
  auto envp = pointers(*env);

  keepEndedChildren();
  pid_t pid = -1;
  const int error = launch(file.get(), folder.get(), argp.data(), envp.data(), pid);
  if (error != 0) {
    // ENOEXEC: an ELF file this system cannot run (another machine's);
    // ENOENT: one whose interpreter is missing; ETXTBSY: one still open for
    // writing (a copy under way).
    SetLastError(error == ENOENT || error == ENOTDIR ? ERROR_FILE_NOT_FOUND
                 : error == ENOMEM                   ? ERROR_NOT_ENOUGH_MEMORY
                 : error == ENOEXEC                  ? ERROR_BAD_EXE_FORMAT
                 : error == ETXTBSY                  ? ERROR_SHARING_VIOLATION
                                                     : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto object = std::make_shared<ProcessObject>();
  try {
    std::thread([object, pid] {
      int status = 0;
      pid_t reaped;
      while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
      }
      object->ended(reaped == pid ? exitCodeOf(status) : kExitCodeLost);
    }).detach();
  } catch (const std::system_error&) {
    // Without a reaper the child would never be seen to end: stop it now.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  processId = static_cast<DWORD>(pid);
  return openHandle(std::move(object));
}

}  // namespace process
}  // namespace platform

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW,
                    LPPROCESS_INFORMATION information) {
  const bool named = applicationName && *applicationName;
  if (!information || environment || (!named && !(commandLine && *commandLine))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::wstring> arguments =
      platform::splitCommandLine(commandLine ? std::wstring_view(commandLine) : std::wstring_view());
  if (!commandLine) arguments = {applicationName};
  const fs::path program =
      named ? platform::process::resolve(applicationName) : platform::process::resolveCommandLine(commandLine);
  if (program.empty()) return FALSE;
  const auto folder = platform::process::workingFolder(currentDirectory);
  if (!folder) return FALSE;
  DWORD processId = 0;
  HANDLE process = platform::process::start(program, arguments, *folder, processId);
  if (!process) return FALSE;
  // The primary thread's handle: the same object, signalled with the process.
  information->hProcess = process;
  information->hThread = platform::openHandle(platform::handleObject(process));
  information->dwProcessId = processId;
  information->dwThreadId = processId;
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  const auto object = platform::handleObject<platform::ProcessObject>(process);
  if (!object || !exitCode) {
    if (object) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = object->exitCode();
  return TRUE;
}
