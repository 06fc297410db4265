// Names looked up without regard to case, as Windows looks up file names.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

// The entry of `folder` whose name equals `name` without regard to case; the
// first in byte order when several differ only in case. A large folder's
// folded names are kept while the kernel watches it for changes (inotify), so
// that a lookup there costs no reading of the whole folder; whatever changes
// it, in this process or another, is looked at before the next lookup. Only a
// folder on a local or read-only file system is kept: elsewhere (network and
// user-space file systems, /proc) a change may raise no event here, and the
// folder is read at each lookup. None when no entry has the name, or, with
// `error` set to why, when the folder could not be read whole (descriptors
// exhausted, a folder its user may not read, an I/O error): the name may
// then be there in another spelling. `error` is 0 otherwise, also for a
// folder that is not there.
std::optional<std::string> findNoCase(const std::filesystem::path& folder, std::wstring_view name, int& error);

// The names of an open folder (any descriptor of it), "." and ".." left out;
// false, with errno, when it cannot be read whole.
bool folderNames(int folder, std::vector<std::string>& names);

// The folders whose names are kept, and their names (tests of the bound).
struct KeptNames {
  std::size_t folders;
  std::size_t names;
};
KeptNames keptNames();

}  // namespace platform::detail
