/*
 * The store keeps one list of tagSettingStructEx per source: LoadDefaults fills each with its
 * presets and a Custom entry, then Load replaces Custom and appends user entries decoded from the
 * profile's section. Each entry travels as 912 hex digits. Decode checks the text, and Repair
 * replaces unsound fields with the Custom entry's values. Save writes each section back in one
 * call. LoadDefaults must run before Load, because LoadSection takes its fallback from the Custom
 * slot at PresetCount. Select, Add, Overwrite and Remove change a list and its active index, and
 * update a list control when one is given.
 */
#include "ScanConfigStore.h"

#include "RecordText.h"

#include "../res/resource.h"

#include <win/profile.h>
#include <win/text.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace {

// Any source other than kSourceAdf takes the glass names, both here and in ActiveKeyOf.
const wchar_t* SectionOf(int source) { return source == kSourceAdf ? L"Config_ADF" : L"Config_Reflect"; }
const wchar_t* ActiveKeyOf(int source) { return source == kSourceAdf ? L"ADFActive" : L"FBActive"; }

// A section as the store writes it holds at most 32 entries of 912 digits
// and three short keys; a longer one (a damaged or hostile profile) is read
// this far only.
constexpr DWORD kSectionBuffer = 64 * 1024;

// -1 marks a character that is no hex digit, and Decode rejects the whole text on it; both cases
// of a to f are accepted.
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// A NaN or an infinity read from a damaged record fails this test and takes the fallback value.
bool InRange(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

// The codes the size list offers, 99 for a user-defined size, and -1, which
// the page stores when the list offers none for the source.
bool IsPaperSize(int32_t code) { return (code >= 1 && code <= 12) || code == kUserPaperSize || code == -1; }

// Keys are lower-cased on both insert and lookup, so "configcount" and "ConfigCount" find the same
// value.
std::wstring Lower(std::wstring_view text) {
  std::wstring lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
  return lower;
}

// A section's values by key (without regard to case), read once; the first
// of duplicate keys counts.
class SectionValues {
 public:
  // GetPrivateProfileSectionW fills the buffer with "key=value" strings, each ending in a null.
  // The returned length stops before the list's final null, so the loop walks one string at a time
  // by wcslen + 1. The read's last error goes to `reads`.
  SectionValues(const std::wstring& profile, const wchar_t* section, scan::ProfileReads& reads) {
    std::vector<wchar_t> buffer(kSectionBuffer);
    const DWORD length = GetPrivateProfileSectionW(section, buffer.data(), kSectionBuffer, profile.c_str());
    reads.Note(GetLastError());
    for (const wchar_t *line = buffer.data(), *end = buffer.data() + length; line < end; line += wcslen(line) + 1) {
      const std::wstring_view text(line);
      const size_t equals = text.find(L'=');
      // A line without '=' has no key and is skipped.
      if (equals == std::wstring_view::npos) continue;
      std::wstring_view value = text.substr(equals + 1);
      // One pair of matching quotes goes, as GetPrivateProfileStringW takes them off.
      if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      // emplace leaves an existing key alone, which is why the first of duplicate keys wins.
      values_.emplace(Lower(text.substr(0, equals)), value);
    }
  }
  // Counts distinct keys, so LoadSection never tries more items than the section could hold.
  size_t size() const { return values_.size(); }
  std::wstring Text(std::wstring_view key) const {
    const auto found = values_.find(Lower(key));
    return found == values_.end() ? std::wstring() : found->second;
  }
  // The decimal value as GetPrivateProfileIntW reads it.
  int Number(std::wstring_view key, int fallback) const {
    const std::wstring text = Text(key);
    // wcstol takes the leading decimal digits: "12abc" gives 12, text with no digits gives 0, and
    // only a missing or empty value gives `fallback`.
    return text.empty() ? fallback : static_cast<int>(wcstol(text.c_str(), nullptr, 10));
  }

 private:
  std::unordered_map<std::wstring, std::wstring> values_;
};

}  // namespace

// Any mode other than black and white or grey, including an unknown one, shows the colour image.
int ModeImage(int imageMode) {
  if (imageMode == kModeBlackWhite) return 0;
  if (imageMode == kModeGrey) return 1;
  return 2;
}

// The entry is value-initialised, so every field not set here is zero and the pointer is null.
// Resolution and ResolutionChoice both take `dpi`. 100, 200 and 300 are all in kListedResolutions,
// which keeps the choice in agreement, as Repair expects.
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
  // `a4Locale` picks one of two paper-size codes, together with its sides and its unit.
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
  // The scan area starts as the whole page.
  s.AreaWidth = s.Width;
  s.AreaHeight = s.Height;
  entry.Editable = editable;
  entry.UserEntry = 0;
  List(source).push_back(entry);
}

// The order of calls builds 5 glass presets, then the glass Custom entry at index 5, then 3 ADF
// presets and the ADF Custom at index 3. The preset counts set below must match these calls, since
// PresetCount and CustomIndex depend on them. Each list starts with Custom active.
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

// Works on a copy with the pointer cleared, so no address is written. Each byte becomes two
// lower-case digits, high nibble first: 0x3A gives "3a", for 2 × 456 = 912 characters.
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
  // The length check comes first, so text[2 * i + 1] stays inside the text for every byte.
  if (text.size() != static_cast<size_t>(kRecordTextLength)) return false;
  uint8_t bytes[sizeof(tagSettingStructEx)];
  for (size_t i = 0; i < sizeof bytes; ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  // Bytes are copied only after every pair has parsed, so a text that fails leaves `entry`
  // unchanged.
  std::memcpy(&entry, bytes, sizeof entry);
  ClearPointer(entry.settings);
  // A stored name without a terminator is cut at its last unit.
  entry.settings.ConfigName[kConfigNameLength - 1] = u'\0';
  return true;
}

void CScanConfigStore::Repair(tagSettingStructEx& entry, const ScanSettingRecord& fallback) {
  ScanSettingRecord& s = entry.settings;
  // `keep` writes the fallback field only when the test fails; a sound value stays as stored.
  const auto keep = [](auto& field, bool sound, const auto& fallbackField) {
    if (!sound) field = fallbackField;
  };
  const auto within = [](int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; };
  // An entry whose Source differs from this list's takes the list's source.
  keep(s.Source, s.Source == fallback.Source, fallback.Source);
  keep(s.ImageMode, s.ImageMode == kModeColour || s.ImageMode == kModeGrey || s.ImageMode == kModeBlackWhite,
       fallback.ImageMode);
  keep(s.Resolution, within(s.Resolution, kMinResolution, kMaxResolution), fallback.Resolution);
  // The choice names the list's entry for Resolution: its dpi value, or the
  // user-defined entry beside any other resolution.
  const bool listed = std::ranges::find(kListedResolutions, s.Resolution) != std::end(kListedResolutions);
  // Runs after Resolution is repaired, so the choice follows the kept value. Resolution 300 with
  // choice 200 becomes choice 300. Resolution 333 with choice 333 becomes 99999. A choice of 99999
  // stays with any resolution.
  if (s.ResolutionChoice != kUserResolution && !(listed && s.ResolutionChoice == s.Resolution))
    s.ResolutionChoice = listed ? s.Resolution : kUserResolution;
  keep(s.Unit, within(s.Unit, kUnitInch, kUnitPixel), fallback.Unit);
  for (auto gamma : {&ScanSettingRecord::Gamma, &ScanSettingRecord::GammaRed, &ScanSettingRecord::GammaGreen,
                     &ScanSettingRecord::GammaBlue})
    keep(s.*gamma, InRange(s.*gamma, 0.1, 10.0), fallback.*gamma);
  for (auto side : {&ScanSettingRecord::Width, &ScanSettingRecord::Height, &ScanSettingRecord::AreaWidth,
                    &ScanSettingRecord::AreaHeight})
    keep(s.*side, InRange(s.*side, 0.0, 100.0), fallback.*side);
  // -1 is accepted here too; IsPaperSize shows that it stands for a list with no sizes.
  keep(s.PaperSize, IsPaperSize(s.PaperSize), fallback.PaperSize);
  keep(s.DuplexBinding, within(s.DuplexBinding, 0, 3), fallback.DuplexBinding);
  for (auto tone : {&ScanSettingRecord::Brightness, &ScanSettingRecord::Contrast, &ScanSettingRecord::Sharpness,
                    &ScanSettingRecord::Saturation})
    keep(s.*tone, within(s.*tone, -100, 100), fallback.*tone);
  keep(s.Hue, within(s.Hue, -180, 180), fallback.Hue);
  // 0 where the built-in entries leave the pattern unset; 1 newspaper,
  // 2 magazine, 3 photo.
  keep(s.MoirePattern, within(s.MoirePattern, 0, 3), fallback.MoirePattern);
  // SeparateGamma is read as "not 0" by the pages and the host alike: every
  // value is sound and kept as the host stored it.
  for (auto flag : {&ScanSettingRecord::ToneFlag, &ScanSettingRecord::AutoCrop, &ScanSettingRecord::MoireReduction,
                    &ScanSettingRecord::HeightChanged, &ScanSettingRecord::WidthChanged, &ScanSettingRecord::Duplex,
                    &ScanSettingRecord::JpegTransfer})
    keep(s.*flag, within(s.*flag, 0, 1), fallback.*flag);
}

// The section is read once, and every key is looked up in memory.
void CScanConfigStore::LoadSection(const std::wstring& profile, int source, scan::ProfileReads& reads) {
  const SectionValues values(profile, SectionOf(source), reads);
  std::vector<tagSettingStructEx>& list = List(source);
  const int presets = PresetCount(source);
  // A damaged field takes the value the Custom entry is built with.
  const ScanSettingRecord fallback = list[static_cast<size_t>(presets)].settings;

  tagSettingStructEx custom{};
  if (Decode(values.Text(L"Custom"), custom)) {
    Repair(custom, fallback);
    // The Custom entry keeps its localized name and its flags.
    std::memcpy(custom.settings.ConfigName, fallback.ConfigName, sizeof custom.settings.ConfigName);
    // A decoded Custom entry is forced back to Editable 1 and UserEntry 0, whatever the file
    // holds.
    custom.Editable = 1;
    custom.UserEntry = 0;
    list[static_cast<size_t>(presets)] = custom;
  }
  // Each counted item has a key of its own, and the list keeps 32 entries.
  const size_t count = static_cast<size_t>(std::max(values.Number(L"ConfigCount", 0), 0));
  // Example: ConfigCount 40 in a section of 10 keys tries Item0 to Item9 only. An Item that is
  // missing or fails to decode is skipped without ending the loop, and appending stops at 32
  // entries.
  for (size_t i = 0; i < std::min(count, values.size()) && list.size() < static_cast<size_t>(kMaxEntries); ++i) {
    tagSettingStructEx item{};
    if (!Decode(values.Text(L"Item" + std::to_wstring(i)), item)) continue;
    Repair(item, fallback);
    item.Editable = 1;
    item.UserEntry = 1;
    list.push_back(item);
  }
  // The active index is checked after the items are appended. A missing key, or one beyond the
  // list, makes Custom active.
  int active = values.Number(ActiveKeyOf(source), presets);
  if (active < 0 || active >= static_cast<int>(list.size())) active = presets;
  Active(source) = active;
}

// Both sections note their errors in one `reads`, so the result covers the glass and the ADF reads
// alike.
DWORD CScanConfigStore::Load(const std::wstring& profile) {
  if (profile.empty()) return ERROR_SUCCESS;  // no profile: the presets and Custom as built
  scan::ProfileReads reads;
  LoadSection(profile, kSourceGlass, reads);
  LoadSection(profile, kSourceAdf, reads);
  return reads.Error();
}

bool CScanConfigStore::SaveSection(const std::wstring& profile, int source) const {
  const std::vector<tagSettingStructEx>& list = Entries(source);
  const int presets = PresetCount(source);
  // Only Custom and the user entries are written; the presets are rebuilt by LoadDefaults.
  const int users = static_cast<int>(list.size()) - presets - 1;
  std::wstring lines;
  const auto add = [&](const std::wstring& key, const std::wstring& value) {
    (((lines += key) += L'=') += value) += L'\0';
  };
  add(L"ConfigCount", std::to_wstring(users));
  add(ActiveKeyOf(source), std::to_wstring(ActiveIndex(source)));
  add(L"Custom", Encode(list[presets]));
  // Items are renumbered from 0, so any gaps in the file's numbering disappear on save.
  for (int i = 0; i < users; ++i) add(L"Item" + std::to_wstring(i), Encode(list[static_cast<size_t>(presets + 1 + i)]));
  // One write: a file that refuses it keeps the section it had.
  return WritePrivateProfileSectionW(SectionOf(source), lines.c_str(), profile.c_str()) != FALSE;
}

bool CScanConfigStore::Save(const std::wstring& profile) const {
  if (profile.empty()) return true;  // no profile: nothing is kept
  // If the glass write fails, the ADF section is not written.
  return SaveSection(profile, kSourceGlass) && SaveSection(profile, kSourceAdf);
}

int CScanConfigStore::Select(int index, tagSettingStructEx* out, int source) {
  const std::vector<tagSettingStructEx>& list = List(source);
  // An index outside the list falls back to Custom rather than failing, so the result is always 1.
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
    // The comparison ignores case, and the first match wins: presets, then Custom, then user
    // entries. `index` is written only on a match.
    if (lstrcmpiW(RecordName(list[i].settings).c_str(), name.c_str()) != 0) continue;
    if (index) *index = static_cast<int>(i);
    return list[i].UserEntry != 0 ? 2 : 1;
  }
  return 0;
}

// The flags come from `entry` as given. The new entry's position becomes both the active index and
// the list item's data.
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
  // The stored name is copied into the caller's entry before the assignment, so the record keeps
  // its name and the caller sees it.
  std::memcpy(entry.settings.ConfigName, stored.settings.ConfigName, sizeof entry.settings.ConfigName);
  stored = entry;
  ClearPointer(stored.settings);
  // Custom keeps its own flags; any other index takes the caller's.
  if (index == PresetCount(source)) {
    stored.Editable = 1;
    stored.UserEntry = 0;
  }
  Active(source) = index;
  if (list && index < list->GetItemCount()) {
    // Only the image changes, since the name stays the same.
    list->SetItem(index, 0, LVIF_IMAGE, nullptr, ModeImage(stored.settings.ImageMode), 0, 0, 0);
  }
  return 1;
}

int CScanConfigStore::Remove(int index, int source, CListCtrl* list) {
  std::vector<tagSettingStructEx>& entries = List(source);
  // Any index up to PresetCount is refused, which covers every preset and Custom.
  if (index <= PresetCount(source) || index >= static_cast<int>(entries.size())) return 0;
  entries.erase(entries.begin() + index);
  // The entry that moves into the gap becomes active, or the new last entry. Example: with 5
  // presets, Custom and 2 user entries, removing 7 leaves 7 entries, and 6 becomes active.
  Active(source) = std::min(index, static_cast<int>(entries.size()) - 1);
  if (!list) return 1;
  return list->DeleteItem(index);
}

void CScanConfigStore::InitListControl(CListCtrl& list) {
  // The image list is built on the first call only and is shared by every list control. Its order,
  // black and white, grey, colour, matches ModeImage's 0, 1 and 2.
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
  // The item data holds the entry's index in the store.
  list.SetItemData(item, static_cast<DWORD_PTR>(index));
  // The column widens to the longest name; it never narrows.
  CClientDC dc(&list);
  TEXTMETRICW metrics{};
  dc.GetTextMetrics(&metrics);
  // The name's extent plus one average character sets the width it needs.
  const int wanted = dc.GetTextExtent(CString(name.c_str())).cx + metrics.tmAveCharWidth;
  CRect client;
  list.GetClientRect(&client);
  // The column grows only when the name is wider than both the client area and the current column.
  if (wanted > client.Width() && wanted > list.GetColumnWidth(0)) list.SetColumnWidth(0, wanted);
}

void CScanConfigStore::FillListControl(CListCtrl& list, int source) const {
  const std::vector<tagSettingStructEx>& entries = Entries(source);
  // Items follow store order, so each item's data equals its position in the list.
  for (size_t i = 0; i < entries.size(); ++i) AppendItem(list, entries[i], static_cast<int>(i));
}
