#include <platform/loader.h>
#include <win/loader.h>

#include "module_files.h"

#include <platform/files.h>
#include <win/files.h>

#include <platform/utf8.h>

#include <dlfcn.h>
#include <link.h>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::mutex systemDirMutex;
fs::path overrideSystemDir;

// A module is known by its base address, as on Windows; the dynamic
// loader's handle is looked up from it when needed. dladdr accepts any
// address, so a stale or made-up HMODULE is refused rather than trusted.
link_map* linkMapOf(HMODULE module) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!module || ::dladdr1(module, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map ||
      info.dli_fbase != static_cast<void*>(module))
    return nullptr;
  return map;
}

// The loader's handle of a loaded module, taking one reference.
void* referenceOf(const link_map* map) {
  return ::dlopen(*map->l_name ? map->l_name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
}

HMODULE baseOf(void* handle) {
  link_map* map = nullptr;
  if (!handle || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  Dl_info info{};
  if (::dladdr(map->l_ld, &info) == 0) return nullptr;  // the dynamic section lies inside the module
  return static_cast<HMODULE>(info.dli_fbase);
}

// The program's folder and the layer's default system folder, fixed when the
// layer loads (before anything can replace its file or the program's): the
// folders a bare library name and a system program are looked for in, never
// relative. Empty when unknown, and then nothing is looked for there.
struct LoadTimeFolders {
  fs::path program;
  fs::path system;
};

HMODULE programModule() {
  void* handle = ::dlopen(nullptr, RTLD_LAZY);
  const HMODULE base = baseOf(handle);
  if (handle) ::dlclose(handle);  // the program stays whatever its count
  return base;
}

const LoadTimeFolders& loadTimeFolders() {
  static const LoadTimeFolders folders = [] {
    loader::meetLoadedModules();
    const fs::path program = loader::moduleFile(programModule());
    const fs::path layer = loader::moduleFile(moduleContaining(reinterpret_cast<const void*>(&loadTimeFolders)));
    return LoadTimeFolders{program.empty() ? fs::path() : program.parent_path(),
                           layer.empty() ? fs::path() : layer.parent_path() / "system"};
  }();
  return folders;
}

// Met as the layer loads.
[[maybe_unused]] const LoadTimeFolders& metAtLoad = loadTimeFolders();

// A Windows library name as a path: a folder it names is mapped as every
// Windows path is (drives, case), and a name without an extension is a
// ".dll", as LoadLibrary has it.
fs::path libraryPath(std::wstring name) {
  std::ranges::replace(name, L'\\', L'/');
  const std::size_t slash = name.find_last_of(L'/');
  fs::path file(toUtf8(slash == std::wstring::npos ? name : name.substr(slash + 1)));
  if (file.string().find('.') == std::string::npos) file += ".dll";
  if (slash == std::wstring::npos) return file;
  fs::path folder = hostPath(std::wstring_view(name).substr(0, slash + 1));
  return folder.empty() ? fs::path() : folder / file;
}

// The candidate files for a Windows name, in search order.
std::vector<fs::path> candidates(const fs::path& name) {
  if (name.empty()) return {};
  const fs::path file = sharedObjectName(name.filename());
  if (name.has_parent_path())
    return name.is_absolute() ? std::vector{name.parent_path() / file} : std::vector<fs::path>{};
  std::vector<fs::path> files;
  for (const fs::path& folder : {loadTimeFolders().program, systemDir()})
    if (!folder.empty()) files.push_back(folder / file);
  return files;
}

}  // namespace

// A module handle is the module's base address (or, as GetModuleFileNameW
// also takes, any address inside it).
fs::path modulePath(HMODULE module) {
  if (!module) module = programModule();
  Dl_info info{};
  if (!module || ::dladdr(module, &info) == 0) return {};
  return loader::moduleFile(info.dli_fbase);
}

HMODULE moduleContaining(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

fs::path systemDir() {
  {
    std::lock_guard lock(systemDirMutex);
    if (!overrideSystemDir.empty()) return overrideSystemDir;
  }
  // A relative folder would follow the current folder, where anyone may put
  // a program: only an absolute one is taken.
  if (const char* dir = std::getenv("PLATFORM_SYSTEM_DIR"); dir && *dir == '/') return dir;
  return loadTimeFolders().system;
}

void setSystemDir(const fs::path& dir) {
  std::error_code error;
  const fs::path absolute = dir.empty() ? fs::path() : fs::absolute(dir, error);
  std::lock_guard lock(systemDirMutex);
  overrideSystemDir = absolute;
}

}  // namespace platform

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE, DWORD) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  for (const auto& file : platform::candidates(platform::libraryPath(fileName))) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    // Only a library that this call loads is met as just loaded.
    void* held = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    const bool loadedBefore = held != nullptr;
    if (held) ::dlclose(held);
    if (void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      const HMODULE base = platform::baseOf(handle);
      if (!loadedBefore) platform::loader::meetJustLoaded(base);
      return base;
    }
    break;  // found but unloadable (a dependency is missing, or not a shared object)
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  link_map* map = platform::linkMapOf(module);
  // An ordinal (a "name" below 0x10000) names nothing here.
  if (!map || reinterpret_cast<UINT_PTR>(procName) < 0x10000) {
    SetLastError(map ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* handle = platform::referenceOf(map);
  void* symbol = handle ? ::dlsym(handle, procName) : nullptr;
  if (handle) ::dlclose(handle);
  Dl_info info{};
  link_map* owner = nullptr;
  // dlsym also searches the library's dependencies; Windows exports are the
  // library's own.
  if (!symbol || ::dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 || owner != map) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  link_map* map = platform::linkMapOf(module);
  void* handle = map ? platform::referenceOf(map) : nullptr;
  // Drops the look-up's reference and the one LoadLibrary took.
  if (!handle || ::dlclose(handle) != 0 || ::dlclose(handle) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module) {
  if (!module || flags != GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  const HMODULE base = platform::moduleContaining(moduleName);
  const link_map* map = platform::linkMapOf(base);
  if (!map || !platform::referenceOf(map)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  *module = base;
  return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (!moduleName) return platform::programModule();
  for (const auto& file : platform::candidates(platform::libraryPath(moduleName))) {
    if (void* handle = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
      HMODULE base = platform::baseOf(handle);
      ::dlclose(handle);  // no reference taken, as on Windows
      return base;
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}
