// The saved scan configurations: one list per document source (glass, ADF),
// each the built-in presets, then the Custom entry that holds the settings
// last used, then the user's own entries; kept in the profile INI as
// hexadecimal text (sections Config_Reflect and Config_ADF).
#pragma once

#include "ScanSettingRecord.h"

#include <scan_common/module_config.h>
#include <win/afxwin.h>

#include <string>
#include <vector>

class CScanConfigStore {
 public:
  static constexpr int kMaxEntries = 32;  // presets and Custom included
  static constexpr int kRecordTextLength = 2 * sizeof(tagSettingStructEx);

  // Builds one preset and appends it to the list of `source`.
  void MakePreset(UINT stringId, int source, int imageMode, int dpi, int editable, bool a4Locale);
  // Both lists become the presets (5 on the glass, 3 on the ADF) and Custom.
  void LoadDefaults(bool a4Locale);
  // Read and write the profile INI; an empty path names no file. Load
  // answers the last error of a read that could not read the file (then
  // what it holds was not read: it must not be saved over), else
  // ERROR_SUCCESS; Save is false, with the last error of the write that
  // failed, when the file would not take them.
  DWORD Load(const std::wstring& profile);
  bool Save(const std::wstring& profile) const;

  // Makes `index` (the Custom entry when outside the list) the active entry
  // of `source` and copies it out, its pointer bytes zero. Returns 1.
  int Select(int index, tagSettingStructEx* out, int source);
  // 0 no entry has the name; 1 a preset or Custom has it; 2 a user entry.
  int FindByName(int source, const std::wstring& name, int* index = nullptr) const;
  // Appends a user entry (active afterwards; listed in `list` when given).
  // 0 when the list holds 32 entries.
  int Add(int source, CListCtrl* list, const tagSettingStructEx& entry);
  // Replaces entry `index`, keeping its name (written back into `entry`).
  // 0 for an index outside the list.
  int Overwrite(int index, int source, CListCtrl* list, tagSettingStructEx& entry);
  // Removes a user entry. 0 for a preset, the Custom entry or an index
  // outside the list.
  int Remove(int index, int source, CListCtrl* list);

  void InitListControl(CListCtrl& list);
  void FillListControl(CListCtrl& list, int source) const;

  int PresetCount(int source) const { return source == kSourceAdf ? adfPresets_ : glassPresets_; }
  int CustomIndex(int source) const { return PresetCount(source); }
  int ActiveIndex(int source) const { return source == kSourceAdf ? adfActive_ : glassActive_; }
  const std::vector<tagSettingStructEx>& Entries(int source) const {
    return source == kSourceAdf ? adfList_ : glassList_;
  }

  // The 912 lower-case hexadecimal digits of an entry, and back (nothing for
  // a text of another length or with a character that is no hex digit).
  static std::wstring Encode(const tagSettingStructEx& entry);
  static bool Decode(const std::wstring& text, tagSettingStructEx& entry);
  // A stored entry's settings made usable: each field outside what the pages
  // store takes the value of `fallback`, and the resolution choice is made to
  // agree with the resolution. The name, the area's place and the bytes the
  // pages never read are kept.
  static void Repair(tagSettingStructEx& entry, const ScanSettingRecord& fallback);

 private:
  std::vector<tagSettingStructEx>& List(int source) { return source == kSourceAdf ? adfList_ : glassList_; }
  int& Active(int source) { return source == kSourceAdf ? adfActive_ : glassActive_; }
  void LoadSection(const std::wstring& profile, int source, scan::ProfileReads& reads);
  bool SaveSection(const std::wstring& profile, int source) const;
  void AppendItem(CListCtrl& list, const tagSettingStructEx& entry, int index) const;

  int glassPresets_ = 5;
  int adfPresets_ = 3;
  int glassActive_ = 5;
  int adfActive_ = 3;
  std::vector<tagSettingStructEx> glassList_;
  std::vector<tagSettingStructEx> adfList_;
  CImageList icons_;
};

// The image of an entry in the list: 0 black and white, 1 greyscale, 2 colour.
int ModeImage(int imageMode);
