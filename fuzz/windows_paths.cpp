// Windows paths as programs and installers hand them to the layer, and the
// patterns of a folder search: a path on a drive A: to Y: (rooted, relative
// to a current folder on C:, drive-relative, long form) maps onto that
// drive's folder or onto nothing, never above it; a pattern matches a name
// exactly when a plain table of the two texts says so; a search of the
// pattern in a folder lists only names it matches, and ends at once.
#include "fuzz_support.h"

#include "../platform/src/files/nocase.h"
#include "../platform/src/files/paths.h"
#include "../platform/src/files/wildcard.h"

#include <platform/files.h>
#include <win/files.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Stops the run where an invariant fails, saying which.
void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "windows_paths: %s\n", what);
  __builtin_trap();
}

// The input as 16-bit code units, as a program's wide text may hold them.
std::wstring Text(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
  return text;
}

// Whether `pattern` matches `name`: a table of every pattern prefix against
// every name prefix ('*' any run, '?' one character, case folded), with a
// final ".*" also matching a name without an extension.
bool TableMatches(std::wstring_view patternText, std::wstring_view nameText) {
  const std::wstring pattern = platform::detail::foldCase(patternText), name = platform::detail::foldCase(nameText);
  const auto glob = [&](std::wstring_view p) {
    std::vector<std::vector<char>> m(p.size() + 1, std::vector<char>(name.size() + 1, 0));
    m[0][0] = 1;
    for (size_t i = 1; i <= p.size(); ++i)
      for (size_t j = 0; j <= name.size(); ++j)
        m[i][j] = p[i - 1] == L'*' ? m[i - 1][j] || (j > 0 && m[i][j - 1])
                                   : j > 0 && m[i - 1][j - 1] && (p[i - 1] == L'?' || p[i - 1] == name[j - 1]);
    return m[p.size()][name.size()] != 0;
  };
  return glob(pattern) || (pattern.ends_with(L".*") && glob(std::wstring_view(pattern).substr(0, pattern.size() - 2)));
}

// C:\app, with names of its own: the folder searched, and the current folder
// of the relative paths. The process's own current folder stays as it was
// between inputs (libFuzzer writes its findings relative to it).
fs::path App() {
  static const fs::path app = [] {
    fuzz::Workspace();
    const fs::path folder = platform::driveRoot(L'C').value() / "app";
    fs::create_directories(folder);
    for (const char* name :
         {"a", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "Page1.TIF", "x.tar.gz", "noext", "b.c.d"})
      std::ofstream(folder / name) << "x";
    return folder;
  }();
  return app;
}

// Whether a path, mapped from the current folder C:\app, lies on `letter`'s
// drive or maps onto nothing.
void ExpectOnDrive(const std::wstring& path, wchar_t letter) {
  static const int home = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  Expect(::chdir(App().c_str()) == 0, "the current folder C:\\app");
  const platform::detail::MappedPath mapped = platform::detail::mapPath(path);
  Expect(::fchdir(home) == 0, "the process's own current folder again");
  if (mapped.host.empty()) {
    Expect(mapped.error == ERROR_INVALID_NAME || mapped.error == ERROR_FILE_NOT_FOUND, "why a path names no file");
    return;
  }
  const auto on = platform::detail::onDrive(mapped.host);
  Expect(on && on->letter == letter, "a path on its drive");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  App();
  // The first code unit says where a pattern ends and a name begins in the rest.
  const std::wstring input = Text(data, size);
  const std::wstring text = input.empty() ? input : input.substr(1);

  ExpectOnDrive(L"C:\\" + text, L'C');
  ExpectOnDrive(L"C:" + text, L'C');
  ExpectOnDrive(L"\\\\?\\D:\\" + text, L'D');
  if (text.find(L':') == std::wstring::npos) ExpectOnDrive(text, L'C');  // relative or rooted: the current drive
  platform::hostPath(text);

  const size_t cut = input.empty() ? 0 : input[0] % (text.size() + 1);
  const std::wstring_view pattern = std::wstring_view(text).substr(0, std::min<size_t>(cut, 300));
  const std::wstring_view name = std::wstring_view(text).substr(cut).substr(0, 300);
  Expect(platform::detail::matchesWildcard(pattern, name) == TableMatches(pattern, name), "a match as the table says");

  // A search in one folder: a pattern without a separator, as the call sees it.
  if (pattern.find_first_of(std::wstring_view(L"\\/\0", 3)) != std::wstring_view::npos) return 0;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((L"C:\\app\\" + std::wstring(pattern)).c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring listed = found.cFileName;
      Expect(listed == L"." || listed == L".." || TableMatches(pattern, listed), "a listed name the pattern matches");
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  return 0;
}
