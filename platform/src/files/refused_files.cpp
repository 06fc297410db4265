#include "refused_files.h"

#include "atomic.h"

#include <platform/utf8.h>
#include <win/user.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <set>
#include <string>

namespace platform::detail {
namespace {

// The lines traced so far. Bounded, so that a process handed ever new
// refused files keeps a bounded memory: past the bound a line is traced each
// time, as every line was before it was remembered.
constexpr std::size_t kRemembered = 1000;

}  // namespace

void traceRefusedFile(const std::filesystem::path& file, std::string_view why) {
  static std::mutex& mutex = *new std::mutex;  // used until the process ends
  static std::set<std::string>& traced = *new std::set<std::string>;
  try {
    std::string line = "[platform] " + file.string() + ' ';
    line += why;
    line += '\n';
    {
      std::lock_guard lock(mutex);
      if (traced.contains(line)) return;
      if (traced.size() < kRemembered) traced.insert(line);
    }
    OutputDebugStringW(fromUtf8(line).c_str());
  } catch (const std::bad_alloc&) {
    // The trace is no reason to fail the call that refused the file.
  }
}

static_assert(kMaxStoreBytes == 64u << 20, "the text below names the bound");

std::string_view refusalOf(int readError) {
  switch (readError) {
    case EISDIR:
      return "is a folder";
    case EINVAL:
    case ENXIO:
      return "is a pipe, socket or device";
    case ELOOP:
      return "is a link, which the machine state's files never are";
    case EFBIG:
      return "is larger than the 64 MB a file of the machine state may have";
    default:
      return {};
  }
}

}  // namespace platform::detail
