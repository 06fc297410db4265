// An INF file read whole, its fields already substituted and unquoted, as
// SetupAPI hands them out (win/setupapi.h tells the rules).
#pragma once

#include <win/base.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::inf {

// No INF of a driver package comes near this; a larger file is refused
// rather than read into memory.
inline constexpr std::size_t kMaxFileBytes = 16u << 20;

struct Line {
  std::wstring key;  // empty when the line has none
  std::vector<std::wstring> fields;
};

// The line's fields joined by ',', as SetupGetLineTextW gives them.
std::wstring text(const Line& line);

struct Section {
  std::wstring name;
  std::vector<Line> lines;
};

struct File {
  std::vector<Section> sections;

  const Section* find(std::wstring_view name) const;
  // The first value of `key` in `section`, empty when there is none.
  std::wstring value(std::wstring_view section, std::wstring_view key) const;
};

// Reads and checks an INF (SetupOpenInfFileW's rules). On failure: nothing,
// with the Win32 or SetupAPI error in `error` and, for a syntax error, the
// line number in `errorLine`.
std::optional<File> read(const std::filesystem::path& file, std::wstring_view infClass, DWORD style, DWORD& error,
                         UINT& errorLine);
// The same from text already decoded.
std::optional<File> parse(std::wstring_view text, DWORD& error, UINT& errorLine);

// A model line that offers a driver: the models section's line for a device.
struct Model {
  std::wstring description;  // the line's key
  std::wstring installSection;
  std::vector<std::wstring> hardwareIds;
};
// Every model line of the sections that [Manufacturer] names (with their
// decorated forms "<section>.<decoration>"), in order.
std::vector<Model> models(const File& file);

// The real path of an INF name: one without a folder lies in the Windows INF folder.
std::filesystem::path infPath(std::wstring_view fileName);

}  // namespace platform::inf
