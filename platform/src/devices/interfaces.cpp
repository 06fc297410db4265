#include "interfaces.h"

#include "../core/byte_locks.h"
#include "../core/guid_text.h"
#include "../files/atomic.h"
#include "../files/nocase.h"

#include <platform/machine.h>
#include <platform/registry.h>
#include <platform/utf8.h>
#include <win/registry.h>
#include <win/setupapi.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform::usb {
namespace detail {

unsigned interfaceNumber(std::wstring_view text) {
  const std::wstring upper = platform::detail::foldCase(text);
  const auto at = upper.find(L"MI_");
  if (at == std::wstring::npos) return 0;
  return static_cast<unsigned>(std::wcstoul(upper.c_str() + at + 3, nullptr, 16));
}

}  // namespace detail

namespace {

using platform::detail::guidText;
using platform::detail::lockByte;
using platform::detail::lockedElsewhere;

constexpr off_t kPresenceByte = 0;
constexpr const char* kRecordSuffix = ".usb";
constexpr const wchar_t* kDeviceClasses = L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\";

const GUID& classGuid(InterfaceClass kind) {
  return kind == InterfaceClass::Printer ? GUID_DEVINTERFACE_USBPRINT : GUID_DEVINTERFACE_IMAGE;
}

const char* className(InterfaceClass kind) { return kind == InterfaceClass::Printer ? "printer" : "still-image"; }

std::wstring lowerCase(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

// The interface's key under the class's registry key: the device path with
// every '\' written as '#'.
std::wstring interfaceKey(std::wstring_view devicePath) {
  std::wstring key(devicePath);
  std::replace(key.begin(), key.end(), L'\\', L'#');
  return key;
}

std::wstring classKey(InterfaceClass kind) { return kDeviceClasses + guidText(classGuid(kind)); }

std::wstring printerParameters(std::wstring_view devicePath) {
  return detail::parametersKey(InterfaceClass::Printer, devicePath);
}

// The lowest port number that no printer interface the machine has seen
// holds; none when their keys cannot be read, as a number taken for free
// might be another device's.
std::optional<DWORD> freePortNumber() {
  std::set<DWORD> used;
  HKEY classes = nullptr;
  const std::wstring printers = classKey(InterfaceClass::Printer);
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, printers.c_str(), 0, KEY_READ, &classes);
  if (status == ERROR_SUCCESS) {
    wchar_t name[1024];
    for (DWORD i = 0; status == ERROR_SUCCESS || status == ERROR_MORE_DATA; ++i) {
      DWORD length = 1024;
      status = RegEnumKeyExW(classes, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status != ERROR_SUCCESS) continue;  // the end, a failure, or a name longer than any interface's
      DWORD number = 0;
      const LSTATUS read = registry::readDword(HKEY_LOCAL_MACHINE, printers + L"\\" + name + L"\\#\\Device Parameters",
                                               L"Port Number", number);
      if (read == ERROR_SUCCESS) used.insert(number);
      if (read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND) status = read;
    }
    RegCloseKey(classes);
  }
  if (status != ERROR_NO_MORE_ITEMS && status != ERROR_FILE_NOT_FOUND) return std::nullopt;
  DWORD n = 1;
  while (used.count(n)) ++n;
  return n;
}

bool writePrinterValues(const Interface& interface, const std::wstring& path) {
  const std::wstring key = printerParameters(path);
  DWORD number = interface.portNumber;
  if (number == 0) {
    // A device plugged in again keeps its number: only one the key has none
    // for takes a free one, not one whose key could not be read.
    const LSTATUS stored = registry::readDword(HKEY_LOCAL_MACHINE, key, L"Port Number", number);
    if (stored == ERROR_FILE_NOT_FOUND) {
      const auto unused = freePortNumber();
      if (!unused) return false;
      number = *unused;
    } else if (stored != ERROR_SUCCESS) {
      return false;
    }
  }
  return registry::setDword(HKEY_LOCAL_MACHINE, key, L"Port Number", number) &&
         registry::setString(HKEY_LOCAL_MACHINE, key, L"Base Name", L"USB") &&
         registry::setString(HKEY_LOCAL_MACHINE, key, L"Port Description", interface.portDescription);
}

// The interfaces' folder; nullopt (errno set) without a machine.
std::optional<std::filesystem::path> folder() { return machinePath("devices"); }

// Publications and withdrawals take turns under this lock file in the folder.
platform::detail::FileLock lockPublications(const std::filesystem::path& devices) {
  return platform::detail::FileLock(devices / ".lock", platform::detail::FileLock::On::LockFile);
}

std::string recordText(const PresentInterface& i) {
  return std::string("class=") + className(i.kind) + "\npath=" + toUtf8(i.devicePath) +
         "\nsocket=" + i.socket.string() + "\n";
}

std::optional<PresentInterface> parseRecord(const std::string& text) {
  PresentInterface i;
  bool hasClass = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "class") {
      hasClass = value == "printer" || value == "still-image";
      i.kind = value == "printer" ? InterfaceClass::Printer : InterfaceClass::StillImage;
    } else if (key == "path") {
      i.devicePath = fromUtf8(value);
    } else if (key == "socket") {
      i.socket = value;
    }
  }
  if (!hasClass || i.devicePath.empty() || i.socket.empty()) return std::nullopt;
  return i;
}

std::optional<PresentInterface> readRecord(int fd) {
  std::string text;
  char buffer[1024];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
    if (text.size() > 64 * 1024) return std::nullopt;  // not a record of ours
  }
  return parseRecord(text);
}

struct Record {
  std::filesystem::path file;
  int fd = -1;  // open, for as long as the caller needs it
  PresentInterface interface;
};

// Every record file in publication order, with its interface when it is
// present (empty when its publisher is gone). `visit` answers whether it
// keeps the descriptor. False (errno set) without a machine.
template <class Visit>
bool forEachRecord(Visit visit) {
  const auto devices = folder();
  if (!devices) return false;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(*devices, ec))
    if (entry.path().extension() == kRecordSuffix) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    // Writable where it may be: device files lock it. A reader that may not
    // write it still lists it, and a publisher numbers its own past it.
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
      fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    Record r{file, fd, {}};
    // The publisher locks its record only once it is whole.
    if (lockedElsewhere(fd, kPresenceByte))
      if (auto i = readRecord(fd)) r.interface = std::move(*i);
    if (!visit(r)) ::close(fd);
  }
  return true;
}

// The descriptors by which this process holds the interfaces it published.
struct Published {
  std::mutex mutex;
  std::map<std::filesystem::path, int> byFile;
};
Published& published() {
  static auto* p = new Published;
  return *p;
}

bool samePath(std::wstring_view a, std::wstring_view b) { return platform::detail::equalsNoCase(a, b); }

}  // namespace

std::wstring devicePath(const Interface& interface) {
  std::uint32_t hash = 2166136261u;
  for (char c : toUtf8(interface.device)) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  wchar_t instance[32];
  std::swprintf(instance, 32, L"6&%08x&0&%04u", hash, detail::interfaceNumber(interface.hardwareId) % 10000);
  return L"\\\\?\\usb#" + lowerCase(interface.hardwareId) + L"#" + instance + L"#" +
         guidText(classGuid(interface.kind));
}

std::wstring publishInterface(const Interface& interface) {
  const std::string socket = interface.socket.string();
  if (interface.hardwareId.empty() || interface.hardwareId.find_first_of(L"#\\\n") != std::wstring::npos ||
      socket.empty() || socket.find('\n') != std::string::npos)
    return {};
  const PresentInterface present{devicePath(interface), interface.kind, interface.socket};
  const auto devices = folder();
  if (!devices) return {};

  const auto lock = lockPublications(*devices);
  if (!lock.held()) return {};
  unsigned long last = 0;
  bool taken = false;
  forEachRecord([&](Record& r) {
    last = std::max(last, std::strtoul(r.file.stem().c_str(), nullptr, 10));
    if (r.interface.devicePath.empty()) std::filesystem::remove(r.file);  // its publisher is gone
    taken = taken || samePath(r.interface.devicePath, present.devicePath);
    return false;
  });
  if (taken) return {};
  if (interface.kind == InterfaceClass::Printer && !writePrinterValues(interface, present.devicePath)) return {};

  char name[32];
  std::snprintf(name, sizeof name, "%010lu%s", last + 1, kRecordSuffix);
  const auto file = *devices / name;
  // Never over a record it could not open: another publication.
  if (platform::detail::replaceFile(file, recordText(present), platform::detail::Existing::Kept) != 0) return {};
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 || !lockByte(fd, F_RDLCK, kPresenceByte, false)) {
    if (fd >= 0) ::close(fd);
    std::filesystem::remove(file);
    return {};
  }
  std::lock_guard guard(published().mutex);
  published().byFile[file] = fd;
  return present.devicePath;
}

bool withdrawInterface(std::wstring_view devicePath) {
  // Withdrawn also when another kept the lock past the wait: removing the
  // present record of this path needs no lock against publishers, who number
  // theirs past every record and sweep only those whose publisher is gone.
  const auto devices = folder();
  if (!devices) return false;
  const auto lock = lockPublications(*devices);
  bool found = false;
  forEachRecord([&](Record& r) {
    if (!found && samePath(r.interface.devicePath, devicePath)) {
      found = true;
      std::filesystem::remove(r.file);
      std::lock_guard guard(published().mutex);
      if (auto held = published().byFile.find(r.file); held != published().byFile.end()) {
        ::close(held->second);
        published().byFile.erase(held);
      }
    }
    return false;
  });
  return found;
}

std::optional<std::vector<PresentInterface>> presentInterfaces(InterfaceClass kind) {
  std::vector<PresentInterface> list;
  if (!forEachRecord([&](Record& r) {
        if (!r.interface.devicePath.empty() && r.interface.kind == kind) list.push_back(std::move(r.interface));
        return false;
      }))
    return std::nullopt;
  return list;
}

std::wstring portName(std::wstring_view devicePath) {
  const auto number = registry::getDword(HKEY_LOCAL_MACHINE, printerParameters(devicePath), L"Port Number");
  if (!number) return {};
  wchar_t name[32];
  std::swprintf(name, 32, L"USB%.3u", *number);
  return name;
}

namespace detail {

std::wstring parametersKey(InterfaceClass kind, std::wstring_view devicePath) {
  return classKey(kind) + L"\\" + interfaceKey(devicePath) + L"\\#\\Device Parameters";
}

std::optional<OpenRecord> openPresent(std::wstring_view devicePath) {
  std::optional<OpenRecord> found;
  forEachRecord([&](Record& r) {
    if (found || r.interface.devicePath.empty() || !samePath(r.interface.devicePath, devicePath)) return false;
    found = OpenRecord{std::move(r.interface), r.fd};
    return true;  // the caller keeps the descriptor
  });
  return found;
}

bool stillPresent(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_nlink > 0 && lockedElsewhere(fd, kPresenceByte);
}

}  // namespace detail
}  // namespace platform::usb
