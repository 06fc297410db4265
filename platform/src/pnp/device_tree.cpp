// The device tree's file and the driver store.
//
// File format, UTF-8 text, one record a line (platform/src/files/record_text.h,
// store_text.h):
//   ORVAN-PNP 1
//   state<TAB>next=<node number of the next device><TAB>reenumerations=<count>
//   device<TAB>node=2<TAB>id=USB\VID_..<TAB>hwid=...<TAB>hwid=...<TAB>desc=...<TAB>class=...
//         <TAB>guid={...}<TAB>iface={...}<TAB>problem=28<TAB>present=1<TAB>package=oem1.inf
#include "tree.h"

#include "../core/guid_text.h"
#include "../files/atomic.h"
#include "../files/nocase.h"
#include "../files/record_text.h"
#include "../files/store_text.h"
#include "inf_file.h"

#include <platform/files.h>
#include <platform/machine.h>
#include <platform/utf8.h>
#include <win/setupapi.h>

#include <algorithm>
#include <cerrno>

namespace platform::pnp {
namespace detail {
namespace {

using platform::detail::equalsNoCase;
using platform::detail::escapeField;
using platform::detail::guidText;
using platform::detail::keepField;
using platform::detail::parseGuid;
using platform::detail::readNumber;
using platform::detail::splitText;
using platform::detail::unescapeField;

constexpr platform::detail::StoreFormat kFormat{"ORVAN-PNP", 1};

// The largest node number: a node is a DEVINST (32 bits). A store's number
// past it is damaged: a device's number would answer for another device.
constexpr unsigned long kLastNode = 0xFFFFFFFF;

struct Tree {
  unsigned long next = kRootNode + 1;
  unsigned reenumerations = 0;
  std::vector<Node> nodes;
  std::string stateUnknownFields;           // of the state record
  std::vector<std::string> unknownRecords;  // kinds a newer store holds, as stored, in order
};

std::optional<std::filesystem::path> treeFile() { return machineFile("pnp", "devices"); }

// What a "present" field that is neither "1" nor "0" reads as.
constexpr bool kUnreadPresence = false;

// Calls `read` with the key and value of each field of a record; those
// without a '=' and those `read` answers false for (fields this version
// cannot read: a known one leaves its member as such a text reads, for
// serialize's KeptFields) go to `unknown`.
template <class Read>
void readFields(const std::vector<std::string_view>& parts, std::string& unknown, Read read) {
  for (std::size_t k = 1; k < parts.size(); ++k) {
    const auto equals = parts[k].find('=');
    if (equals == std::string_view::npos ||
        !read(parts[k].substr(0, equals), unescapeField(parts[k].substr(equals + 1))))
      keepField(unknown, parts[k]);
  }
}

// The state record's fields. A device's keys are none of them (a newer
// version's field, or damage): kept as they stand, as every key it does not
// know.
void readState(const std::vector<std::string_view>& parts, Tree& tree) {
  readFields(parts, tree.stateUnknownFields, [&](std::string_view key, const std::string& value) {
    if (key == "next") {
      unsigned long next = 0;
      if (!readNumber(value, next)) return false;
      if (next <= kLastNode) tree.next = std::max(next, kRootNode + 1);
      return true;
    }
    return key == "reenumerations" && readNumber(value, tree.reenumerations);
  });
}

// A device record's fields; the state record's keys are none of them.
void readDevice(const std::vector<std::string_view>& parts, Node& node) {
  Device& d = node.device;
  readFields(parts, node.unknownFields, [&](std::string_view key, const std::string& value) {
    if (key == "node") return readNumber(value, node.node);
    if (key == "id") {
      d.instanceId = fromUtf8(value);
    } else if (key == "hwid") {
      d.hardwareIds.push_back(fromUtf8(value));
    } else if (key == "desc") {
      d.description = fromUtf8(value);
    } else if (key == "class") {
      d.className = fromUtf8(value);
    } else if (key == "guid") {
      const auto guid = parseGuid(fromUtf8(value));
      d.classGuid = guid.value_or(GUID{});
      return guid.has_value();
    } else if (key == "iface") {
      const auto guid = parseGuid(fromUtf8(value));
      if (guid) d.interfaceClasses.push_back(*guid);
      return guid.has_value();
    } else if (key == "problem") {
      return readNumber(value, d.problem);
    } else if (key == "present") {
      const bool read = value == "1" || value == "0";
      d.present = read ? value == "1" : kUnreadPresence;
      return read;
    } else if (key == "package") {
      d.driverPackage = fromUtf8(value);
    } else {
      return false;
    }
    return true;
  });
}

Tree parse(const platform::detail::StoreText& text) {
  Tree tree;
  for (const auto line : text.records) {
    const auto parts = splitText(line, '\t');
    Node node;
    if (parts.front() == "state") {
      readState(parts, tree);
    } else if (parts.front() == "device") {
      readDevice(parts, node);
      if (node.node > kRootNode && node.node <= kLastNode && !node.device.instanceId.empty())
        tree.nodes.push_back(std::move(node));
      else
        tree.unknownRecords.emplace_back(line);
    } else {
      tree.unknownRecords.emplace_back(line);
    }
  }
  // A damaged state record must not hand out a number that a device holds.
  for (const auto& n : tree.nodes) tree.next = std::max(tree.next, n.node + 1);
  return tree;
}

// The node of a new device: the next number, or past the last DEVINST, the
// lowest that no device holds.
unsigned long takeNode(Tree& tree) {
  if (tree.next <= kLastNode) return tree.next++;
  std::vector<unsigned long> held;
  for (const auto& n : tree.nodes) held.push_back(n.node);
  std::ranges::sort(held);
  unsigned long free = kRootNode + 1;
  for (const unsigned long node : held) free += node == free ? 1 : 0;
  return free;
}

// A known field kept as stored (readFields) goes out as it was while its
// member holds what the text read as; an "iface" the reader could not take
// stays with the record.
std::string serialize(const Tree& tree) {
  const Tree unread;
  const Device fresh;
  std::string out = "state";
  platform::detail::KeptFields state(tree.stateUnknownFields);
  if (!state.asStored("next", tree.next == unread.next)) out += "\tnext=" + std::to_string(tree.next);
  if (!state.asStored("reenumerations", tree.reenumerations == unread.reenumerations))
    out += "\treenumerations=" + std::to_string(tree.reenumerations);
  out += state.rest() + "\n";
  auto field = [&](const char* key, std::wstring_view value) {
    out += std::string("\t") + key + "=" + escapeField(toUtf8(value));
  };
  for (const auto& [node, d, unknownFields] : tree.nodes) {
    platform::detail::KeptFields kept(unknownFields);
    out += "device\tnode=" + std::to_string(node);
    field("id", d.instanceId);
    for (const auto& id : d.hardwareIds) field("hwid", id);
    field("desc", d.description);
    field("class", d.className);
    if (!kept.asStored("guid", d.classGuid == fresh.classGuid)) field("guid", guidText(d.classGuid));
    for (const auto& g : d.interfaceClasses) field("iface", guidText(g));
    if (!kept.asStored("problem", d.problem == fresh.problem)) out += "\tproblem=" + std::to_string(d.problem);
    if (!kept.asStored("present", d.present == kUnreadPresence))
      out += std::string("\tpresent=") + (d.present ? "1" : "0");
    field("package", d.driverPackage);
    out += kept.rest() + '\n';
  }
  for (const auto& record : tree.unknownRecords) (out += record) += '\n';
  return out;
}

// The tree as far as it could be read; `error`, when given, what stopped the
// reading (0: nothing).
Tree load(int* error = nullptr) {
  std::string bytes;
  platform::detail::StoreText text;
  const int failed = platform::detail::readStore(treeFile(), kFormat, bytes, text);
  if (error) *error = failed;
  return parse(text);
}

// Runs `edit` on the tree under the store's lock; writes it back when `edit`
// says so. False, with the last error set, when the store cannot be written
// (ERROR_LOCK_VIOLATION when another writer kept its lock past the wait).
bool edit(const std::function<bool(Tree&)>& change) {
  const int error = platform::detail::editStore(treeFile(), kFormat,
                                                [&](const platform::detail::StoreText& text, std::string& records) {
                                                  Tree tree = parse(text);
                                                  if (!change(tree)) return false;
                                                  records = serialize(tree);
                                                  return true;
                                                });
  if (error != 0) SetLastError(errorFromErrno(error));
  return error == 0;
}

}  // namespace

std::optional<std::vector<Node>> nodes() {
  int error = 0;
  Tree tree = load(&error);
  if (error) {
    errno = error;
    return std::nullopt;
  }
  return std::move(tree.nodes);
}

std::optional<Node> findNode(unsigned long node) {
  for (auto& n : load().nodes)
    if (n.node == node) return n;
  return std::nullopt;
}

std::optional<unsigned long> packageNumber(std::wstring_view name) {
  if (name.size() < 8 || !equalsNoCase(name.substr(0, 3), L"oem") ||
      !equalsNoCase(name.substr(name.size() - 4), L".inf"))
    return std::nullopt;
  const std::wstring_view digits = name.substr(3, name.size() - 7);
  if (digits.size() > 9 || !std::ranges::all_of(digits, [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
    return std::nullopt;
  return std::wcstoul(std::wstring(digits).c_str(), nullptr, 10);
}

PackageLock::PackageLock() {
  if (const auto file = machineFile("pnp", "store.lock"))
    lock_.emplace(*file, platform::detail::FileLock::On::LockFile);
  if (!held()) SetLastError(errorFromErrno(errno));
}

bool recordReenumeration() {
  return edit([](Tree& tree) {
    ++tree.reenumerations;
    return true;
  });
}

}  // namespace detail

namespace {

using platform::detail::equalsNoCase;

bool reports(const Device& device, std::wstring_view hardwareId) {
  return std::ranges::any_of(device.hardwareIds, [&](const std::wstring& id) { return equalsNoCase(id, hardwareId); });
}

std::optional<inf::File> readInf(const std::filesystem::path& file) {
  DWORD error = 0;
  UINT line = 0;
  auto inf = inf::read(file, L"", INF_STYLE_WIN4, error, line);
  if (!inf) SetLastError(error);
  return inf;
}

// An INF's bytes; empty when it cannot be read.
std::string readBytes(const std::filesystem::path& file) {
  std::string bytes;
  platform::detail::readRegularFile(file, bytes, inf::kMaxFileBytes, platform::detail::Link::Followed);
  return bytes;
}

// The bytes of the INF `infFile` for the driver store; empty, with the last
// error set, when it is not an INF that reads.
std::string packageBytes(const std::filesystem::path& infFile) {
  if (!readInf(infFile)) return {};
  std::string bytes = readBytes(infFile);
  if (bytes.empty()) SetLastError(ERROR_INVALID_DATA);
  return bytes;
}

// The stored package of `bytes`, stored under the next number when none
// holds them; empty, with the last error set, when it cannot be written.
// The package lock is held.
std::wstring storedPackage(const std::string& bytes) {
  unsigned long free = 0;
  for (const auto& name : packages()) {
    const auto path = infFolder() / toUtf8(name);
    if (readBytes(path) == bytes) return name;
    free = std::max(free, *detail::packageNumber(name) + 1);
  }
  const std::wstring name = L"oem" + std::to_wstring(free) + L".inf";
  if (platform::detail::replaceFile(infFolder() / toUtf8(name), bytes) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return {};
  }
  return name;
}

// Puts the INF's driver for one of its models on a device.
void install(Device& device, const inf::File& file, const inf::Model& model, const std::wstring& package) {
  device.className = file.value(L"Version", L"Class");
  device.classGuid = platform::detail::parseGuid(file.value(L"Version", L"ClassGUID")).value_or(device.classGuid);
  if (!model.description.empty()) device.description = model.description;
  device.problem = kNoProblem;
  device.driverPackage = package;
}

}  // namespace

std::vector<Device> devices() {
  std::vector<Device> out;
  for (auto& n : detail::nodes().value_or(std::vector<detail::Node>{})) out.push_back(std::move(n.device));
  return out;
}

std::optional<Device> findDevice(std::wstring_view instanceId) {
  for (auto& d : devices())
    if (equalsNoCase(d.instanceId, instanceId)) return d;
  return std::nullopt;
}

bool addDevice(const Device& device) {
  if (device.instanceId.empty()) return false;
  return detail::edit([&](detail::Tree& tree) {
           for (const auto& n : tree.nodes)
             if (equalsNoCase(n.device.instanceId, device.instanceId)) return false;
           tree.nodes.push_back({detail::takeNode(tree), device});
           return true;
         }) &&
         findDevice(device.instanceId).has_value();
}

bool updateDevices(const std::function<bool(Device&)>& change) {
  return detail::edit([&](detail::Tree& tree) {
    for (auto& n : tree.nodes) change(n.device);
    return true;
  });
}

bool removeDevice(std::wstring_view instanceId) {
  bool removed = false;
  const bool written = detail::edit([&](detail::Tree& tree) {
    removed = std::erase_if(tree.nodes,
                            [&](const detail::Node& n) { return equalsNoCase(n.device.instanceId, instanceId); }) > 0;
    return removed;
  });
  if (written && !removed) SetLastError(ERROR_NO_SUCH_DEVINST);
  return written && removed;
}

unsigned reenumerations() { return detail::load().reenumerations; }

std::filesystem::path infFolder() {
  SHCreateDirectoryExW(nullptr, kInfFolder, nullptr);
  return hostPath(kInfFolder);
}

std::vector<std::wstring> packages() {
  std::vector<std::pair<unsigned long, std::wstring>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(infFolder(), ec)) {
    const std::wstring name = fromUtf8(entry.path().filename().string());
    if (const auto number = detail::packageNumber(name)) found.emplace_back(*number, name);
  }
  std::ranges::sort(found);
  std::vector<std::wstring> out;
  for (auto& [n, name] : found) out.push_back(std::move(name));
  return out;
}

std::wstring addPackage(const std::filesystem::path& infFile) {
  const std::string bytes = packageBytes(infFile);
  if (bytes.empty()) return {};
  const detail::PackageLock lock;
  return lock.held() ? storedPackage(bytes) : std::wstring();
}

std::optional<unsigned> installDriver(std::wstring_view hardwareId, const std::filesystem::path& infFile, bool force) {
  const auto file = readInf(infFile);
  if (!file) return std::nullopt;
  const auto models = inf::models(*file);
  const auto model = std::ranges::find_if(models, [&](const inf::Model& m) {
    return std::ranges::any_of(m.hardwareIds, [&](const std::wstring& id) { return equalsNoCase(id, hardwareId); });
  });
  if (model == models.end()) {
    SetLastError(ERROR_NO_DRIVER_SELECTED);
    return std::nullopt;
  }
  const auto all = devices();
  if (std::ranges::none_of(all, [&](const Device& d) { return d.present && reports(d, hardwareId); })) {
    SetLastError(ERROR_NO_SUCH_DEVINST);
    return std::nullopt;
  }
  const std::string bytes = packageBytes(infFile);
  if (bytes.empty()) return std::nullopt;
  // Stored and put on the devices under one holding of the lock, so that no
  // uninstall deletes it on the way.
  const detail::PackageLock lock;
  const std::wstring package = lock.held() ? storedPackage(bytes) : std::wstring();
  if (package.empty()) return std::nullopt;
  unsigned installed = 0;
  const bool written = updateDevices([&](Device& d) {
    if (!d.present || !reports(d, hardwareId)) return false;
    if (!force && !d.className.empty() && d.problem == kNoProblem) return false;
    install(d, *file, *model, package);
    ++installed;
    return true;
  });
  if (!written) return std::nullopt;
  return installed;
}

std::optional<unsigned> installOnDriverlessDevices(std::wstring_view package) {
  const detail::PackageLock lock;
  if (!lock.held()) return std::nullopt;
  const auto file = readInf(infFolder() / toUtf8(package));
  if (!file) return 0;  // a damaged package installs nothing
  const auto models = inf::models(*file);
  unsigned installed = 0;
  const bool written = updateDevices([&](Device& d) {
    if (!d.present || !d.className.empty()) return false;
    for (const auto& model : models) {
      if (std::ranges::none_of(model.hardwareIds, [&](const std::wstring& id) { return reports(d, id); })) continue;
      install(d, *file, model, std::wstring(package));
      ++installed;
      return true;
    }
    return false;
  });
  if (!written) return std::nullopt;
  return installed;
}

}  // namespace platform::pnp
