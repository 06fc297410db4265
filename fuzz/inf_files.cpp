// INF files (ANSI or UTF-16) through the layer's INF reader as the driver
// installer and the setup library read them: opened as a Windows 4 INF and
// with a class asked for, every line of the sections they walk ([Version],
// [Manufacturer], the model sections it names with their decorations,
// [Strings], [DestinationDirs]) read field by field, by size query and into a
// buffer of just that size, and as line text.
#include "fuzz_support.h"

#include <win/setupapi.h>

#include <string>
#include <vector>

namespace {

// Field `index` as a size query and then into a buffer of just that size.
std::wstring Field(const INFCONTEXT& line, DWORD index) {
  DWORD required = 0;
  if (!SetupGetStringFieldW(&line, index, nullptr, 0, &required)) return {};
  if (required == 0) __builtin_trap();  // the terminator counts
  std::vector<wchar_t> text(required, L'\xFFFF');
  DWORD again = 0;
  if (!SetupGetStringFieldW(&line, index, text.data(), required, &again) || again != required ||
      text[required - 1] != L'\0')
    __builtin_trap();
  return text.data();
}

void LineText(const INFCONTEXT& line) {
  DWORD required = 0;
  if (!SetupGetLineTextW(&line, nullptr, nullptr, nullptr, nullptr, 0, &required)) return;
  std::vector<wchar_t> text(required);
  if (!SetupGetLineTextW(&line, nullptr, nullptr, nullptr, text.data(), required, nullptr) ||
      text[required - 1] != L'\0')
    __builtin_trap();
}

// Every line of `section`, every field of each; the names in field 1 and up
// (with field 1 as the stem of the others) when `names` is given.
void Walk(HINF inf, const std::wstring& section, std::vector<std::wstring>* names) {
  const LONG count = SetupGetLineCountW(inf, section.c_str());
  LONG lines = 0;
  INFCONTEXT line{};
  for (BOOL found = SetupFindFirstLineW(inf, section.c_str(), nullptr, &line); found;
       found = SetupFindNextLine(&line, &line)) {
    ++lines;
    const DWORD fields = SetupGetFieldCount(&line);
    for (DWORD i = 0; i <= fields; ++i) Field(line, i);
    if (SetupGetStringFieldW(&line, fields + 1, nullptr, 0, nullptr)) __builtin_trap();
    LineText(line);
    if (names && fields >= 1) {
      const std::wstring stem = Field(line, 1);
      names->push_back(stem);
      for (DWORD i = 2; i <= fields; ++i) names->push_back(stem + L"." + Field(line, i));
    }
    if (lines > count) __builtin_trap();
  }
  if (lines != (count < 0 ? 0 : count)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring file = platform::windowsPath(fuzz::WriteInput("driver.inf", data, size));
  UINT errorLine = 0;
  HINF inf = SetupOpenInfFileW(file.c_str(), nullptr, INF_STYLE_WIN4, &errorLine);
  if (inf == INVALID_HANDLE_VALUE) return 0;
  std::vector<std::wstring> models;
  Walk(inf, L"Version", nullptr);
  Walk(inf, L"Manufacturer", &models);
  for (const auto& section : models) Walk(inf, section, nullptr);
  Walk(inf, L"Strings", nullptr);
  Walk(inf, L"DestinationDirs", nullptr);
  wchar_t signature[64] = {};
  SetupGetLineTextW(nullptr, inf, L"Version", L"Signature", signature, 64, nullptr);
  SetupCloseInfFile(inf);
  // The installer's class check: the class of [Version] opens, another does not.
  HINF image = SetupOpenInfFileW(file.c_str(), L"Image", INF_STYLE_WIN4, nullptr);
  if (image != INVALID_HANDLE_VALUE) SetupCloseInfFile(image);
  return 0;
}
