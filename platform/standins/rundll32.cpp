// Stand-in for Windows' "rundll32 <library>,<entry> <arguments>": the entry
// points of system libraries that programs run this way, by a table. The
// library and entry may stand in one argument ("printui.dll,PrintUIEntry")
// or two ("setupapi.dll," "InstallHinfSection"); the rest of the arguments, joined
// by blanks, is the entry's command line, an argument that holds a blank, a
// tab or a double quote (or none at all) in quotes again, so that the entry
// splits it as it was given.
#include <platform/utf8.h>
#include <win/setupapi.h>
#include <win/winspool.h>

#include <cstdio>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Entry {
  std::wstring_view library;
  std::wstring_view name;
  void (*run)(HWND, HINSTANCE, LPCWSTR, INT);
};

constexpr Entry kEntries[] = {
    {L"printui.dll", L"PrintUIEntry", PrintUIEntryW},
    {L"setupapi.dll", L"InstallHinfSection", InstallHinfSectionW},
};

bool sameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// One argument as a command-line entry (the run-time library's rules).
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    out += c;
    backslashes = 0;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::wstring> args;
  for (int i = 1; i < argc; ++i) args.push_back(platform::fromUtf8(argv[i]));
  if (args.empty()) return 1;
  std::wstring target = args[0];
  std::size_t rest = 1;
  if (target.ends_with(L",") && args.size() > 1) target += args[rest++];
  const std::size_t comma = target.find(L',');
  if (comma == std::wstring::npos) return 1;
  const std::wstring library = target.substr(0, comma), name = target.substr(comma + 1);
  std::wstring commandLine;
  for (std::size_t i = rest; i < args.size(); ++i) commandLine += (i > rest ? L" " : L"") + quoted(args[i]);
  for (const auto& entry : kEntries) {
    if (sameName(library, entry.library) && sameName(name, entry.name)) {
      entry.run(nullptr, nullptr, commandLine.c_str(), 1);
      return 0;
    }
  }
  std::fprintf(stderr, "rundll32: no entry %s\n", argv[1]);
  return 1;
}
