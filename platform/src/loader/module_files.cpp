#include "module_files.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace platform::loader {
namespace {

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

// One mapping of a file, as /proc/self/maps lists it.
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  Identity file;
};

struct Module {
  // The module loaded there when met: a module loaded later where an unloaded
  // one lay has another file, or (as an inode number is reused once its file
  // is gone) at least another name in the link map.
  Identity mapped;
  std::string linkName;
  fs::path path;  // its file's name when last told; empty when never told
  bool isFor(const Identity& mappedNow, std::string_view linkNameNow) const {
    return mapped == mappedNow && linkName == linkNameNow;
  }
};

// The file mappings of the process. Only the numbers are read: the names of
// that list are escaped (a newline is "\012") and a deleted file is marked in
// the text, which a real name may hold too.
std::vector<Mapping> fileMappings() {
  std::vector<Mapping> mappings;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned long start = 0, end = 0, inode = 0;
    unsigned major = 0, minor = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %x:%x %lu", &start, &end, &major, &minor, &inode) == 5 && inode != 0)
      mappings.push_back({start, end, {makedev(major, minor), inode}});
  }
  return mappings;
}

const Mapping* mappingAt(const std::vector<Mapping>& mappings, const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const Mapping& mapping : mappings)
    if (at >= mapping.start && at < mapping.end) return &mapping;
  return nullptr;
}

std::optional<Identity> identityAt(const fs::path& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

// The kernel's name for the mapped file, unescaped.
fs::path nameOf(const Mapping& mapping) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/map_files/%lx-%lx", static_cast<unsigned long>(mapping.start),
                static_cast<unsigned long>(mapping.end));
  std::error_code error;
  return fs::read_symlink(link, error);
}

// The kernel's mark of a removed file, put after its last name.
constexpr std::string_view kRemovedMark = " (deleted)";

// The path a module's file was removed from (or replaced at, by a rename over
// it), when the kernel's name for it is that path with the mark and the path
// is the one the dynamic loader opened (its link name, or a path ending in a
// relative one): a name that merely ends so is a name like any other.
std::optional<fs::path> removedFrom(const fs::path& kernelName, std::string_view linkName) {
  const std::string& text = kernelName.native();
  if (linkName.empty() || !text.ends_with(kRemovedMark)) return std::nullopt;
  const fs::path path = text.substr(0, text.size() - kRemovedMark.size());
  const fs::path opened = fs::path(linkName).lexically_normal();
  if (opened.is_absolute()) return path == opened ? std::optional(path) : std::nullopt;
  auto at = path.end();
  for (auto part = opened.end(); part != opened.begin();) {
    --part;
    if (at == path.begin() || *--at != *part) return std::nullopt;
  }
  return path;
}

// The name of the module's file now: the kernel's name for it while the file
// is still there (also once its folder was renamed), or the path it was
// removed from; nullopt when neither can be told. The file at the kernel's
// name of a module loaded a moment ago is the loaded one; for one loaded
// earlier (a library met while it loads, from its own start-up code, one the
// host opened by itself, or any loaded before the layer), it must be the
// mapped file itself: the same inode, which no other file of its file system
// has while the module maps it. The devices are not compared: btrfs gives
// stat a subvolume's own device and the list of mappings the file system's,
// and a file system stacked on another (overlayfs) may list the lower file's.
std::optional<fs::path> nameNow(const Mapping& mapping, std::string_view linkName, bool justLoaded) {
  const fs::path name = nameOf(mapping);
  const auto found = identityAt(name);
  if (found && found->inode == mapping.file.inode) return name;
  if (auto removed = removedFrom(name, linkName)) return removed;
  if (found && justLoaded) return name;
  return std::nullopt;
}

struct Table {
  std::mutex mutex;
  std::map<std::uintptr_t, Module> modules;  // by the start of the module's first mapping
};

Table& table() {
  static Table& modules = *new Table;  // for the whole process: a library's last thread may ask late
  return modules;
}

// The name the dynamic loader keeps for the module at `base`.
std::string linkNameOf(const void* base) {
  Dl_info info{};
  link_map* map = nullptr;
  if (::dladdr1(base, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map || !map->l_name) return {};
  return map->l_name;
}

// The module now at `mapping`, met unless the layer met it already; its name
// is the one its file has now, else the last one it had.
Module remember(const Mapping& mapping, std::string_view linkName, bool justLoaded) {
  const auto name = nameNow(mapping, linkName, justLoaded);
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.modules.find(mapping.start);
  if (it == t.modules.end() || !it->second.isFor(mapping.file, linkName))
    it = t.modules.insert_or_assign(mapping.start, Module{mapping.file, std::string(linkName), {}}).first;
  if (name) it->second.path = *name;
  return it->second;
}

// The module whose file holds `base`, met now if the layer has not met it.
std::optional<Module> moduleAt(const void* base) {
  const auto mappings = fileMappings();
  const Mapping* mapping = mappingAt(mappings, base);
  if (!mapping) return std::nullopt;
  return remember(*mapping, linkNameOf(base), false);
}

}  // namespace

void meetLoadedModules() {
  struct Loaded {
    const void* firstSegment;
    std::string linkName;
  };
  std::vector<Loaded> loaded;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
          static_cast<std::vector<Loaded>*>(found)->push_back(
              {reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr),
               info->dlpi_name ? info->dlpi_name : ""});
          break;
        }
        return 0;
      },
      &loaded);
  const auto mappings = fileMappings();
  for (const Loaded& module : loaded)
    if (const Mapping* mapping = mappingAt(mappings, module.firstSegment))  // none for the kernel's own (vDSO)
      remember(*mapping, module.linkName, false);
}

void meetJustLoaded(const void* base) {
  const auto mappings = fileMappings();
  if (const Mapping* mapping = mappingAt(mappings, base)) remember(*mapping, linkNameOf(base), true);
}

fs::path moduleFile(const void* base) {
  const auto module = moduleAt(base);
  return module ? module->path : fs::path();
}

}  // namespace platform::loader
