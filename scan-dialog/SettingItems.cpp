/*
 * Keeps each source's scan configurations and stores each one in its INI section (FBConfig or
 * ADFConfig) as hexadecimal text of its raw 384 bytes. AddDefaultItems must run first: it fills
 * both lists with the built-ins and sets the Custom index that LoadSection and SaveSection rely
 * on. LoadItems then copies the stored Custom settings into the built-in Custom entry, appends the
 * other stored entries and maps the stored active index onto the list. SaveItems writes back only
 * the Custom entry and the entries after it. ApplyActiveItem and StoreActiveItem copy the shared
 * fields between the active entry and a tagScanSettings record.
 */
#include "SettingItems.h"

#include "Texts.h"
#include "res/resource.h"

#include <platform/ext.h>
#include <win/profile.h>
#include <win/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mirvo {

namespace {

// Two hexadecimal digits per byte: 2 * 384 = 768 characters per entry.
constexpr size_t kItemChars = 2 * sizeof(tagSettingItem);
// More keys than a list can hold are never tried.
constexpr DWORD kKeyListChars = 64 * 1024;

// Accepts both cases, so DecodeItem reads upper-case text that EncodeItem never writes; -1 marks
// any other character.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Any source other than kGlass is taken as the ADF here, as in Items, Active and Custom.
unsigned CustomNameId(int source) { return source == kGlass ? res::IDS_GLASS_CUSTOM : res::IDS_ADF_CUSTOM; }
const wchar_t* SectionOf(int source) { return source == kGlass ? L"FBConfig" : L"ADFConfig"; }
const wchar_t* ActiveKeyOf(int source) { return source == kGlass ? L"FBActive" : L"ADFActive"; }

void SetName(tagSettingItem& item, const CString& name) {
  platform::ext::toUtf16Field(std::span<char16_t>(item.szName), std::wstring_view(name.GetString(), name.GetLength()));
}

// NaN and both infinities fail, so a corrupt double read from the file cannot pass.
bool InRange(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

// The settings fields an entry and the record share.
template <class From, class To>
void CopySettings(const From& from, To& to) {
  // Only the settings fields are copied, so an entry's name, name number and bCustom/bDeletable
  // flags never change. The record's source, device flags and output fields never change either.
  // The template lets the same code copy in both directions.
  to.nPixelType = from.nPixelType;
  to.nResolution = from.nResolution;
  to.nPaperSize = from.nPaperSize;
  to.nUnit = from.nUnit;
  to.dLeftInch = from.dLeftInch, to.dTopInch = from.dTopInch;
  to.dWidthInch = from.dWidthInch, to.dHeightInch = from.dHeightInch;
  to.dLeftCm = from.dLeftCm, to.dTopCm = from.dTopCm;
  to.dWidthCm = from.dWidthCm, to.dHeightCm = from.dHeightCm;
  to.nLeftPixel = from.nLeftPixel, to.nTopPixel = from.nTopPixel;
  to.nWidthPixel = from.nWidthPixel, to.nHeightPixel = from.nHeightPixel;
  to.bDuplex = from.bDuplex;
  to.nDuplexOrientation = from.nDuplexOrientation;
}

}  // namespace

// Bytes go out in memory order, high nibble first, so a byte 0x2C becomes "2c"; the text therefore
// follows the in-memory layout fixed by the header's static_asserts.
std::wstring EncodeItem(const tagSettingItem& item) {
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  unsigned char bytes[sizeof item];
  std::memcpy(bytes, &item, sizeof item);
  std::wstring text;
  text.reserve(kItemChars);
  for (unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

std::optional<tagSettingItem> DecodeItem(std::wstring_view text) {
  // A missing key reads as empty text and fails here, as does any other length than 768.
  if (text.size() != kItemChars) return std::nullopt;
  unsigned char bytes[sizeof(tagSettingItem)];
  for (size_t i = 0; i < sizeof bytes; ++i) {
    const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<unsigned char>(high << 4 | low);
  }
  tagSettingItem item;
  std::memcpy(&item, bytes, sizeof item);
  // A file can fill all 132 units without a terminator; forcing the last one to zero keeps
  // ItemName inside the field.
  item.szName[131] = u'\0';  // the field bounds a name without its terminator
  if (!IsUsable(item)) return std::nullopt;
  return item;
}

bool IsUsable(const tagSettingItem& item) {
  // Resolution must be 100, 200, 300 or 600; paper size 1 to kUserDefinedSize (13); unit and pixel
  // type 0 to 2; orientation 0 to 3; duplex exactly 0 or 1.
  const bool tableResolution =
      item.nResolution == 100 || item.nResolution == 200 || item.nResolution == 300 || item.nResolution == 600;
  if (!tableResolution || item.nPaperSize < 1 || item.nPaperSize > kUserDefinedSize) return false;
  if (item.nUnit < kInch || item.nUnit > kPixel || item.nPixelType < kColour || item.nPixelType > kBlackWhite)
    return false;
  if (item.nDuplexOrientation < 0 || item.nDuplexOrientation > 3 || (item.bDuplex != 0 && item.bDuplex != 1))
    return false;
  // No scanner reaches past 14 inches (35.56 cm); a few hundredths spare for rounding.
  for (double inch : {item.dLeftInch, item.dTopInch, item.dWidthInch, item.dHeightInch})
    if (!InRange(inch, 0, 14.01)) return false;
  for (double cm : {item.dLeftCm, item.dTopCm, item.dWidthCm, item.dHeightCm})
    if (!InRange(cm, 0, 35.6)) return false;
  // 14 inches at 600 dpi is 8400 pixels; six more are allowed for rounding, so the limit is 8406.
  const int32_t maxPixels = 14 * 600 + 6;
  for (int32_t pixel : {item.nLeftPixel, item.nTopPixel, item.nWidthPixel, item.nHeightPixel})
    if (pixel < 0 || pixel > maxPixels) return false;
  // A name holding '=', tab, CR or LF would break the key=value lines SaveSection writes.
  return ItemName(item).find_first_of(kNameExcluded) == std::wstring::npos;
}

std::wstring ItemName(const tagSettingItem& item) {
  return platform::ext::fromUtf16Field(std::span<const char16_t>(item.szName));
}

void CSettingItemList::AddDefaultItems(int bNonLetter) {
  m_arrFB.clear();
  m_arrADF.clear();
  struct BuiltIn {
    int source;
    unsigned nameId;
    int pixelType, resolution, custom;
  };
  static constexpr BuiltIn kBuiltIns[] = {
      {kGlass, 10120, kBlackWhite, 300, 0}, {kGlass, 10121, kBlackWhite, 200, 0}, {kGlass, 10122, kGrey, 200, 0},
      {kGlass, 10123, kColour, 100, 0},     {kGlass, 10124, kColour, 200, 0},     {kGlass, 10125, kColour, 100, 1},
      {kAdf, 10130, kColour, 100, 0},       {kAdf, 10131, kColour, 300, 0},       {kAdf, 10132, kGrey, 300, 0},
      {kAdf, 10133, kColour, 100, 1},
  };
  for (const BuiltIn& b : kBuiltIns) AddItem(b.source, b.nameId, b.pixelType, b.resolution, b.custom, bNonLetter);
  // Index 5 of the glass list and index 3 of the ADF list are the rows with custom 1 in kBuiltIns;
  // these numbers must follow any change to that table.
  m_nFBCustom = 5;
  m_nADFCustom = 3;
}

void CSettingItemList::AddItem(int source, unsigned nameId, int pixelType, int resolution, int bCustom,
                               int bNonLetter) {
  tagSettingItem item{};
  item.nNameID = static_cast<int32_t>(nameId);
  SetName(item, LoadText(nameId));
  item.nPixelType = pixelType;
  item.nResolution = resolution;
  if (bNonLetter) {
    // 8.2677 x 11.693 inches gives 21.00 x 29.70 cm below. The ADF starts 0.11615 inch in:
    // 0.295021 cm, plus 0.00001 and 0.005, times 100 is 30.0031, truncated to 30, so 0.30 cm.
    item.nPaperSize = 6, item.nUnit = kCm;
    item.dLeftInch = source == kGlass ? 0.0 : 0.11615;
    item.dWidthInch = 8.2677, item.dHeightInch = 11.693;
  } else {
    // Letter: 8.5 x 11 inches, 21.59 x 27.94 cm; at 200 dpi the width is 1700 pixels. The top
    // fields stay zero from the value-initialisation.
    item.nPaperSize = 4, item.nUnit = kInch;
    item.dWidthInch = 8.5, item.dHeightInch = 11.0;
  }
  item.dLeftCm = RoundToDigits(item.dLeftInch * 2.54, 2);
  item.dWidthCm = RoundToDigits(item.dWidthInch * 2.54, 2);
  item.dHeightCm = RoundToDigits(item.dHeightInch * 2.54, 2);
  item.nLeftPixel = PixelRound(item.dLeftInch * resolution);
  item.nWidthPixel = PixelRound(item.dWidthInch * resolution);
  item.nHeightPixel = PixelRound(item.dHeightInch * resolution);
  item.bCustom = bCustom;
  Items(source).push_back(item);
}

DWORD CSettingItemList::LoadItems(const std::wstring& iniFile) {
  scan::ProfileReads reads;
  LoadSection(kGlass, iniFile, reads);
  LoadSection(kAdf, iniFile, reads);
  // Both sections are read before the error is looked at, so one failed read does not stop the
  // other section.
  return reads.Error();
}

void CSettingItemList::LoadSection(int source, const std::wstring& iniFile, scan::ProfileReads& reads) {
  const wchar_t* section = SectionOf(source);
  auto& items = Items(source);
  const int customIndex = Custom(source);
  // Only keys that are there are read, however large ConfigCount claims to be.
  const std::wstring keys = reads.Text(section, nullptr, L"", iniFile, kKeyListChars);
  // The key list holds every key of the section, ConfigCount and the active key among them, so
  // this bounds the number of items rather than equals it.
  const int keysPresent = static_cast<int>(std::count(keys.begin(), keys.end(), L'\0'));
  // Nor more than the list can hold: each key read is a search of the
  // section, which a file of a million keys makes long.
  const int count =
      std::min({static_cast<int>(reads.Number(section, L"ConfigCount", 0, iniFile)), keysPresent, kMaxConfigurations});
  // Where each key's entry landed in the list (the Custom entry's place, or
  // none for an entry left out), so that the active index names the same entry.
  std::vector<int> placeOfKey(static_cast<size_t>(std::max(count, 0)), -1);
  for (int i = 0; i < count; ++i) {
    wchar_t key[16];
    swprintf(key, 16, L"Item%d", i);
    auto item = DecodeItem(reads.Text(section, key, L"", iniFile, 1024));
    // An entry that is missing, malformed or unusable is dropped; its slot in placeOfKey stays -1.
    if (!item) continue;
    placeOfKey[static_cast<size_t>(i)] =
        static_cast<unsigned>(item->nNameID) == CustomNameId(source) ? customIndex : static_cast<int>(items.size());
    if (static_cast<unsigned>(item->nNameID) == CustomNameId(source)) {
      // The Custom entry takes the stored settings; its name, number and
      // built-in flags stay its own.
      for (tagSettingItem& entry : items) {
        // Every entry carrying the Custom name number takes the settings, not only the one at
        // customIndex.
        if (static_cast<unsigned>(entry.nNameID) != CustomNameId(source)) continue;
        CopySettings(*item, entry);
        entry.nReserved = item->nReserved;
      }
    } else if (items.size() < kMaxConfigurations) {
      items.push_back(*item);
    }
  }
  // With no stored active key the Custom entry is active.
  int active = static_cast<int>(reads.Number(section, ActiveKeyOf(source), customIndex, iniFile));
  // A stored index past the built-ins counts keys: Item<k> is index Custom + k.
  if (const int key = active - customIndex; key > 0 && key < count) {
    const int place = placeOfKey[static_cast<size_t>(key)];
    active = place >= 0 ? place : customIndex;
  }
  // A negative index, or one equal to the size, passes here; ActiveOrCustom replaces it with
  // Custom when it is used.
  Active(source) = active > static_cast<int>(items.size()) ? customIndex : active;
}

bool CSettingItemList::SaveItems(const std::wstring& iniFile) const {
  return SaveSection(kGlass, iniFile) && SaveSection(kAdf, iniFile);
}

bool CSettingItemList::SaveSection(int source, const std::wstring& iniFile) const {
  const auto& items = Items(source);
  const int customIndex = Custom(source);
  std::wstring lines;
  const auto add = [&](const std::wstring& key, const std::wstring& value) {
    (((lines += key) += L'=') += value) += L'\0';
  };
  // Counts the Custom entry and the user's entries: six glass built-ins plus two user entries give
  // ConfigCount 3 and keys Item0 to Item2.
  add(L"ConfigCount", std::to_wstring(static_cast<int>(items.size()) - customIndex));
  // The stored active index is written as it stands, not checked through ActiveOrCustom.
  add(ActiveKeyOf(source), std::to_wstring(source == kGlass ? m_nFBActive : m_nADFActive));
  // Built-ins before Custom are never written, so StoreActiveItem's changes to them last only
  // until the list is rebuilt.
  for (size_t i = static_cast<size_t>(std::max(customIndex, 0)); i < items.size(); ++i)
    add(L"Item" + std::to_wstring(i - static_cast<size_t>(customIndex)), EncodeItem(items[i]));
  // One write: a file that refuses it keeps the section it had.
  return WritePrivateProfileSectionW(SectionOf(source), lines.c_str(), iniFile.c_str()) != FALSE;
}

int CSettingItemList::ActiveOrCustom(int source) {
  int& active = Active(source);
  // The stored index itself is corrected, so later calls and SaveSection see Custom.
  if (active < 0 || active >= static_cast<int>(Items(source).size())) active = Custom(source);
  return active;
}

void CSettingItemList::ApplyActiveItem(int source, tagScanSettings* settings) {
  const int active = ActiveOrCustom(source);
  // nConfigIndex is set even when the check below stops the copy, for example before
  // AddDefaultItems has filled the list.
  settings->nConfigIndex = active;
  if (active < 0 || active >= static_cast<int>(Items(source).size())) return;
  CopySettings(Items(source)[static_cast<size_t>(active)], *settings);
}

void CSettingItemList::StoreActiveItem(int source, const tagScanSettings* settings) {
  const int active = ActiveOrCustom(source);
  if (active < 0 || active >= static_cast<int>(Items(source).size())) return;
  CopySettings(*settings, Items(source)[static_cast<size_t>(active)]);
}

CString CSettingItemList::GetItemName(int source, int index) const {
  const auto& items = Items(source);
  if (index < 0 || index >= static_cast<int>(items.size())) return {};
  return CString(ItemName(items[static_cast<size_t>(index)]));
}

int CSettingItemList::FindItem(int source, const CString& name, int* index) const {
  const auto& items = Items(source);
  for (size_t i = 0; i < items.size(); ++i) {
    if (CString(ItemName(items[i])).CompareNoCase(name) != 0) continue;
    if (index) *index = static_cast<int>(i);
    // The first case-insensitive match decides: 1 for an entry that cannot be replaced, 2 for one
    // that can; 0 means no match.
    return items[i].bDeletable ? 2 : 1;
  }
  return 0;
}

int CSettingItemList::SaveItemAs(int source, const CString& name, const tagScanSettings* settings) {
  auto& items = Items(source);
  // A full list refuses even a name that would only replace an entry.
  if (items.size() >= kMaxConfigurations) return 0;
  int found = -1;
  const int kind = FindItem(source, name, &found);
  if (kind == 1) return 0;
  tagSettingItem item{};
  SetName(item, name);
  CopySettings(*settings, item);
  item.bCustom = 1;
  item.bDeletable = 1;
  // A deletable entry of the same name is overwritten in place and keeps its position; the new
  // entry's name number is 0.
  if (kind == 2)
    items[static_cast<size_t>(found)] = item;
  else
    items.push_back(item);
  return 1;
}

void CSettingItemList::RemoveItem(int source, int index) {
  auto& items = Items(source);
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  // Later entries move down one place; the Active and Custom indices are not adjusted here.
  items.erase(items.begin() + index);
}

void CSettingItemList::FillListBox(CListBox* list, int source) const {
  // Strings are appended in list order, and the list box template has no LBS_SORT, so box index
  // equals item index when the box starts empty.
  for (const tagSettingItem& item : Items(source)) list->AddString(ItemName(item).c_str());
  FitHorizontalExtent(list);
}

}  // namespace mirvo
