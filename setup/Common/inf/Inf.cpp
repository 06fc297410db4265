/*
 * Reads a Windows INF through SetupAPI. The [Manufacturer] lines name the models sections, each of
 * those sections is searched for the model's key, and the text of each line found is kept once.
 * HardwareIdsOfModelLine then splits such a text at its commas and drops the first field.
 */
#include "Inf.h"

#include <win/setupapi.h>

#include <algorithm>

namespace {

constexpr DWORD kTextSize = 1024;

// A line's field as text. The result is empty when SetupAPI cannot read the field, for one a field
// longer than kTextSize characters.
CString StringField(const INFCONTEXT& line, DWORD index) {
  wchar_t text[kTextSize] = {};
  if (!SetupGetStringFieldW(&line, index, text, kTextSize, nullptr)) return {};
  return text;
}

// Texts that differ only in case count as one, and the first spelling seen is the one kept.
void AddOnce(std::vector<CString>& list, const CString& text) {
  if (std::none_of(list.begin(), list.end(), [&](const CString& known) { return known.CompareNoCase(text) == 0; }))
    list.push_back(text);
}

}  // namespace

void PInf::GetModelsFromInf(const CString& infPath, const CString& model, std::vector<CString>& modelLines) {
  HINF inf = SetupOpenInfFileW(infPath, nullptr, INF_STYLE_WIN4, nullptr);
  if (inf == INVALID_HANDLE_VALUE) return;

  std::vector<CString> sections;
  INFCONTEXT line{};
  for (BOOL found = SetupFindFirstLineW(inf, L"Manufacturer", nullptr, &line); found;
       found = SetupFindNextLine(&line, &line)) {
    const CString section = StringField(line, 1);
    sections.push_back(section);
    const DWORD fields = SetupGetFieldCount(&line);
    // Field 1 names the base section, and each later field is a decoration appended after a dot:
    // "Models" with "NTamd64" gives "Models.NTamd64".
    for (DWORD i = 2; i <= fields; ++i) sections.push_back(section + L"." + StringField(line, i));
  }

  for (const CString& section : sections) {
    INFCONTEXT modelLine{};
    // The model is looked up as a line key, and a section that lacks it, or that the INF does not
    // have, is skipped.
    if (!SetupFindFirstLineW(inf, section, model, &modelLine)) continue;
    wchar_t text[kTextSize] = {};
    if (SetupGetLineTextW(&modelLine, nullptr, nullptr, nullptr, text, kTextSize, nullptr) && text[0])
      AddOnce(modelLines, text);
  }
  SetupCloseInfFile(inf);
}

std::vector<CString> HardwareIdsOfModelLine(const CString& modelLine) {
  std::vector<CString> ids;
  // The first field is the install section and is dropped, and empty fields after it are dropped
  // too, so "Inst, ID1, , ID2" gives ID1 and ID2.
  int start = 0;
  bool installSection = true;
  for (;;) {
    const int comma = modelLine.Find(L',', start);
    CString field = comma < 0 ? modelLine.Mid(start) : modelLine.Mid(start, comma - start);
    field.Trim();
    if (!installSection && !field.IsEmpty()) ids.push_back(field);
    installSection = false;
    if (comma < 0) return ids;
    start = comma + 1;
  }
}
