#include "ScanConfigStore.h"

#include "RecordText.h"

#include "../res/resource.h"

#include <win/profile.h>
#include <win/text.h>

#include <algorithm>
#include <cmath>

namespace {

const wchar_t* SectionOf(int source) { return source == kSourceAdf ? L"Config_ADF" : L"Config_Reflect"; }
const wchar_t* ActiveKeyOf(int source) { return source == kSourceAdf ? L"ADFActive" : L"FBActive"; }

// A count that a damaged file could make huge reads no more items than the
// section can hold keys for.
constexpr int kMaxStoredItems = 4096;
constexpr size_t kValueBuffer = 1024;

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool InRange(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

bool IsPaperSize(int32_t code) { return (code >= 1 && code <= 12) || code == kUserPaperSize; }

std::wstring ReadValue(const std::wstring& profile, const wchar_t* section, const std::wstring& key) {
  std::wstring buffer(kValueBuffer, L'\0');
  const DWORD length =
      GetPrivateProfileStringW(section, key.c_str(), L"", buffer.data(), kValueBuffer, profile.c_str());
  buffer.resize(length);
  return buffer;
}

}  // namespace

int ModeImage(int imageMode) {
  if (imageMode == kModeBlackWhite) return 0;
  if (imageMode == kModeGrey) return 1;
  return 2;
}

void CScanConfigStore::MakePreset(UINT stringId, int source, int imageMode, int dpi, int editable, bool a4Locale) {
  tagSettingStructEx entry{};
  CString name;
  name.LoadString(stringId);
  ScanSettingRecord& s = entry.settings;
  SetRecordName(s, name.GetString());
  s.Source = source;
  s.ImageMode = imageMode;
  s.ResolutionChoice = dpi;
  s.Resolution = dpi;
  s.ToneFlag = 1;
  s.Gamma = s.GammaRed = s.GammaGreen = s.GammaBlue = 1.0;
  s.PresetValue = 9;
  if (a4Locale) {
    s.PaperSize = 6;
    s.Width = 8.268;
    s.Height = 11.693;
    s.Unit = kUnitCm;
  } else {
    s.PaperSize = 4;
    s.Width = 8.5;
    s.Height = 11.0;
    s.Unit = kUnitInch;
  }
  s.AreaWidth = s.Width;
  s.AreaHeight = s.Height;
  entry.Editable = editable;
  entry.UserEntry = 0;
  List(source).push_back(entry);
}

void CScanConfigStore::LoadDefaults(bool a4Locale) {
  glassList_.clear();
  adfList_.clear();
  MakePreset(IDS_PRESET_OCR, kSourceGlass, kModeBlackWhite, 300, 0, a4Locale);
  MakePreset(IDS_PRESET_FAX, kSourceGlass, kModeBlackWhite, 200, 0, a4Locale);
  MakePreset(IDS_PRESET_BW_PHOTO, kSourceGlass, kModeGrey, 200, 0, a4Locale);
  MakePreset(IDS_PRESET_COLOUR_SPEED, kSourceGlass, kModeColour, 100, 0, a4Locale);
  MakePreset(IDS_PRESET_COLOUR_QUALITY, kSourceGlass, kModeColour, 200, 0, a4Locale);
  MakePreset(IDS_PRESET_GLASS_CUSTOM, kSourceGlass, kModeColour, 100, 1, a4Locale);
  MakePreset(IDS_PRESET_ADF_SPEED, kSourceAdf, kModeColour, 100, 0, a4Locale);
  MakePreset(IDS_PRESET_ADF_QUALITY, kSourceAdf, kModeColour, 300, 0, a4Locale);
  MakePreset(IDS_PRESET_ADF_GREY, kSourceAdf, kModeGrey, 300, 0, a4Locale);
  MakePreset(IDS_PRESET_ADF_CUSTOM, kSourceAdf, kModeColour, 100, 1, a4Locale);
  glassPresets_ = 5;
  adfPresets_ = 3;
  glassActive_ = glassPresets_;
  adfActive_ = adfPresets_;
}

std::wstring CScanConfigStore::Encode(const tagSettingStructEx& entry) {
  tagSettingStructEx stored = entry;
  ClearPointer(stored.settings);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&stored);
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text;
  text.reserve(kRecordTextLength);
  for (size_t i = 0; i < sizeof stored; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

bool CScanConfigStore::Decode(const std::wstring& text, tagSettingStructEx& entry) {
  if (text.size() != static_cast<size_t>(kRecordTextLength)) return false;
  uint8_t bytes[sizeof(tagSettingStructEx)];
  for (size_t i = 0; i < sizeof bytes; ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  std::memcpy(&entry, bytes, sizeof entry);
  ClearPointer(entry.settings);
  entry.settings.ConfigName[kConfigNameLength - 1] = u'\0';
  return true;
}

bool CScanConfigStore::IsUsable(const tagSettingStructEx& entry, int source) {
  const ScanSettingRecord& s = entry.settings;
  const bool mode = s.ImageMode == kModeColour || s.ImageMode == kModeGrey || s.ImageMode == kModeBlackWhite;
  const bool gammas = InRange(s.Gamma, 0.1, 10.0) && InRange(s.GammaRed, 0.1, 10.0) &&
                      InRange(s.GammaGreen, 0.1, 10.0) && InRange(s.GammaBlue, 0.1, 10.0);
  const bool sizes = InRange(s.Width, 0.0, 100.0) && InRange(s.Height, 0.0, 100.0) &&
                     InRange(s.AreaWidth, 0.0, 100.0) && InRange(s.AreaHeight, 0.0, 100.0);
  return s.Source == source && mode && s.Resolution >= 75 && s.Resolution <= 19200 && s.Unit >= kUnitInch &&
         s.Unit <= kUnitPixel && gammas && sizes && IsPaperSize(s.PaperSize) && s.DuplexBinding >= 0 &&
         s.DuplexBinding <= 3 && InRange(s.Brightness, -100, 100) && InRange(s.Contrast, -100, 100) &&
         InRange(s.Sharpness, -100, 100);
}

void CScanConfigStore::LoadSection(const std::wstring& profile, int source) {
  const wchar_t* section = SectionOf(source);
  std::vector<tagSettingStructEx>& list = List(source);
  const int presets = PresetCount(source);
  const int count = static_cast<int>(GetPrivateProfileIntW(section, L"ConfigCount", 0, profile.c_str()));

  tagSettingStructEx custom{};
  if (Decode(ReadValue(profile, section, L"Custom"), custom) && IsUsable(custom, source)) {
    // The Custom entry keeps its localized name and its flags.
    std::memcpy(custom.settings.ConfigName, list[presets].settings.ConfigName, sizeof custom.settings.ConfigName);
    custom.Editable = 1;
    custom.UserEntry = 0;
    list[presets] = custom;
  }
  for (int i = 0; i < std::min(count, kMaxStoredItems); ++i) {
    tagSettingStructEx item{};
    if (!Decode(ReadValue(profile, section, L"Item" + std::to_wstring(i)), item) || !IsUsable(item, source)) continue;
    item.Editable = 1;
    item.UserEntry = 1;
    list.push_back(item);
  }
  int active = static_cast<int>(GetPrivateProfileIntW(section, ActiveKeyOf(source), presets, profile.c_str()));
  if (active < 0 || active >= static_cast<int>(list.size())) active = presets;
  Active(source) = active;
}

void CScanConfigStore::Load(const std::wstring& profile) {
  LoadSection(profile, kSourceGlass);
  LoadSection(profile, kSourceAdf);
}

void CScanConfigStore::SaveSection(const std::wstring& profile, int source) const {
  const wchar_t* section = SectionOf(source);
  const std::vector<tagSettingStructEx>& list = Entries(source);
  const int presets = PresetCount(source);
  WritePrivateProfileStringW(section, nullptr, nullptr, profile.c_str());
  const int users = static_cast<int>(list.size()) - presets - 1;
  WritePrivateProfileStringW(section, L"ConfigCount", std::to_wstring(users).c_str(), profile.c_str());
  WritePrivateProfileStringW(section, ActiveKeyOf(source), std::to_wstring(ActiveIndex(source)).c_str(),
                             profile.c_str());
  WritePrivateProfileStringW(section, L"Custom", Encode(list[presets]).c_str(), profile.c_str());
  for (int i = 0; i < users; ++i) {
    WritePrivateProfileStringW(section, (L"Item" + std::to_wstring(i)).c_str(),
                               Encode(list[static_cast<size_t>(presets + 1 + i)]).c_str(), profile.c_str());
  }
}

void CScanConfigStore::Save(const std::wstring& profile) const {
  SaveSection(profile, kSourceGlass);
  SaveSection(profile, kSourceAdf);
}

int CScanConfigStore::Select(int index, tagSettingStructEx* out, int source) {
  const std::vector<tagSettingStructEx>& list = List(source);
  if (index < 0 || index >= static_cast<int>(list.size())) index = PresetCount(source);
  Active(source) = index;
  if (out) {
    *out = list[static_cast<size_t>(index)];
    ClearPointer(out->settings);
  }
  return 1;
}

int CScanConfigStore::FindByName(int source, const std::wstring& name, int* index) const {
  const std::vector<tagSettingStructEx>& list = Entries(source);
  for (size_t i = 0; i < list.size(); ++i) {
    if (lstrcmpiW(RecordName(list[i].settings).c_str(), name.c_str()) != 0) continue;
    if (index) *index = static_cast<int>(i);
    return list[i].UserEntry != 0 ? 2 : 1;
  }
  return 0;
}

int CScanConfigStore::Add(int source, CListCtrl* list, const tagSettingStructEx& entry) {
  std::vector<tagSettingStructEx>& entries = List(source);
  if (entries.size() >= static_cast<size_t>(kMaxEntries)) return 0;
  tagSettingStructEx stored = entry;
  ClearPointer(stored.settings);
  entries.push_back(stored);
  const int index = static_cast<int>(entries.size()) - 1;
  Active(source) = index;
  if (list) AppendItem(*list, stored, index);
  return 1;
}

int CScanConfigStore::Overwrite(int index, int source, CListCtrl* list, tagSettingStructEx& entry) {
  std::vector<tagSettingStructEx>& entries = List(source);
  if (index < 0 || index >= static_cast<int>(entries.size())) return 0;
  tagSettingStructEx& stored = entries[static_cast<size_t>(index)];
  std::memcpy(entry.settings.ConfigName, stored.settings.ConfigName, sizeof entry.settings.ConfigName);
  stored = entry;
  ClearPointer(stored.settings);
  if (index == PresetCount(source)) {
    stored.Editable = 1;
    stored.UserEntry = 0;
  }
  Active(source) = index;
  if (list && index < list->GetItemCount()) {
    list->SetItem(index, 0, LVIF_IMAGE, nullptr, ModeImage(stored.settings.ImageMode), 0, 0, 0);
  }
  return 1;
}

int CScanConfigStore::Remove(int index, int source, CListCtrl* list) {
  std::vector<tagSettingStructEx>& entries = List(source);
  if (index <= PresetCount(source) || index >= static_cast<int>(entries.size())) return 0;
  entries.erase(entries.begin() + index);
  Active(source) = std::min(index, static_cast<int>(entries.size()) - 1);
  if (!list) return 1;
  return list->DeleteItem(index);
}

void CScanConfigStore::InitListControl(CListCtrl& list) {
  if (!icons_.GetSafeHandle()) {
    icons_.Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 5);
    for (UINT icon : {IDI_MODE_BLACK_WHITE, IDI_MODE_GREY, IDI_MODE_COLOUR})
      icons_.Add(::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(icon)));
  }
  list.SetImageList(&icons_, LVSIL_SMALL);
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  CRect window;
  list.GetWindowRect(&window);
  list.InsertColumn(0, L"ScanConfigurations", LVCFMT_LEFT, window.Width() - 5);
}

void CScanConfigStore::AppendItem(CListCtrl& list, const tagSettingStructEx& entry, int index) const {
  const std::wstring name = RecordName(entry.settings);
  const int item = list.InsertItem(list.GetItemCount(), name.c_str(), ModeImage(entry.settings.ImageMode));
  list.SetItemData(item, static_cast<DWORD_PTR>(index));
  // The column widens to the longest name; it never narrows.
  CClientDC dc(&list);
  TEXTMETRICW metrics{};
  dc.GetTextMetrics(&metrics);
  const int wanted = dc.GetTextExtent(CString(name.c_str())).cx + metrics.tmAveCharWidth;
  CRect client;
  list.GetClientRect(&client);
  if (wanted > client.Width() && wanted > list.GetColumnWidth(0)) list.SetColumnWidth(0, wanted);
}

void CScanConfigStore::FillListControl(CListCtrl& list, int source) const {
  const std::vector<tagSettingStructEx>& entries = Entries(source);
  for (size_t i = 0; i < entries.size(); ++i) AppendItem(list, entries[i], static_cast<int>(i));
}
