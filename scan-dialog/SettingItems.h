// The saved scan configurations: one list for the exposure glass and one for
// the ADF, each with its fixed built-in entries, its Custom entry and the
// user's entries, kept in the UI INI as hexadecimal text.
#pragma once

#include "ScanSettings.h"

#include <scan_common/module_config.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvo {

// One saved configuration; its 384 bytes are the file format (little-endian).
struct tagSettingItem {
  int32_t nNameID;
  char16_t szName[132];
  int32_t nPixelType;
  int32_t nResolution;
  int32_t nPaperSize;
  int32_t nUnit;
  int32_t nReserved;
  double dLeftInch, dTopInch, dWidthInch, dHeightInch;
  double dLeftCm, dTopCm, dWidthCm, dHeightCm;
  int32_t nLeftPixel, nTopPixel, nWidthPixel, nHeightPixel;
  int32_t bDuplex;
  int32_t nDuplexOrientation;
  int32_t bCustom;
  int32_t bDeletable;
};
static_assert(sizeof(tagSettingItem) == 384);
static_assert(offsetof(tagSettingItem, nPixelType) == 268 && offsetof(tagSettingItem, dLeftInch) == 288 &&
              offsetof(tagSettingItem, nLeftPixel) == 352 && offsetof(tagSettingItem, bDeletable) == 380);

constexpr int kMaxConfigurations = 32;
// Characters a configuration name may not hold.
constexpr wchar_t kNameExcluded[] = L"=\t\r\n";

// The 768 lower-case hexadecimal digits of an entry, and back: nothing for a
// text of another length, with a character that is no hexadecimal digit, or
// whose values the dialog could not use (see IsUsable).
std::wstring EncodeItem(const tagSettingItem& item);
std::optional<tagSettingItem> DecodeItem(std::wstring_view text);
// Whether an entry read from the file holds values of the dialog's tables:
// a listed resolution, paper size, unit, mode and binding, finite areas within
// the scanner's reach, and a name without the characters the name dialog refuses.
bool IsUsable(const tagSettingItem& item);

std::wstring ItemName(const tagSettingItem& item);

class CSettingItemList {
 public:
  void AddDefaultItems(int bNonLetter);
  void AddItem(int source, unsigned nameId, int pixelType, int resolution, int bCustom, int bNonLetter);
  // ERROR_SUCCESS, or the last error of a read that could not read the file
  // (then what it holds was not read: it must not be saved over).
  DWORD LoadItems(const std::wstring& iniFile);
  // False, with the last error of the write that failed, when the file
  // would not take them.
  bool SaveItems(const std::wstring& iniFile) const;
  void ApplyActiveItem(int source, tagScanSettings* settings);
  void StoreActiveItem(int source, const tagScanSettings* settings);
  CString GetItemName(int source, int index) const;
  int FindItem(int source, const CString& name, int* index) const;
  int SaveItemAs(int source, const CString& name, const tagScanSettings* settings);
  void RemoveItem(int source, int index);
  void FillListBox(CListBox* list, int source) const;

  std::vector<tagSettingItem>& Items(int source) { return source == kGlass ? m_arrFB : m_arrADF; }
  const std::vector<tagSettingItem>& Items(int source) const { return source == kGlass ? m_arrFB : m_arrADF; }
  int& Active(int source) { return source == kGlass ? m_nFBActive : m_nADFActive; }
  int Custom(int source) const { return source == kGlass ? m_nFBCustom : m_nADFCustom; }

 private:
  // The active index, or the Custom index when it lies outside the list.
  int ActiveOrCustom(int source);
  void LoadSection(int source, const std::wstring& iniFile, scan::ProfileReads& reads);
  bool SaveSection(int source, const std::wstring& iniFile) const;

  int m_nFBCustom = 0;
  int m_nADFCustom = 0;
  int m_nFBActive = 0;
  int m_nADFActive = 0;
  std::vector<tagSettingItem> m_arrFB;
  std::vector<tagSettingItem> m_arrADF;
};

}  // namespace mirvo
