// The settings page's saved configurations: the list control and its
// column, the Custom entry kept current, choosing an entry, Save As and
// Delete, and the source switch that brings the source's own list.
#include "SettingBoxPage.h"

#include "HostMessages.h"
#include "ModuleSettings.h"
#include "RecordText.h"
#include "ScanConfigDialog.h"
#include "Texts.h"
#include "Trace.h"

#include "../res/resource.h"

#include <win/commctrl.h>

#include <algorithm>

using quorra::LoadText;

void CSettingBoxPage::FitConfigColumn() {
  CRect list;
  configList_.GetWindowRect(&list);
  // The column starts at the list's width less 5, and loses 14 more when not every item fits on a
  // page.
  int column = list.Width() - 5;
  if (configList_.GetCountPerPage() < configList_.GetItemCount()) column -= 14;  // a scroll bar takes room
  CClientDC dc(&configList_);
  for (int i = 0; i < configList_.GetItemCount(); ++i) {
    const int text = dc.GetTextExtent(configList_.GetItemText(i, 0)).cx;
    // Only text wider than the list's width + 19 widens the column. In a 200-pixel list, a
    // 230-pixel name gives a column of 230, while a 215-pixel name leaves it at 195.
    if (text > list.Width() + 19) column = std::max(column, text);
  }
  configList_.SetColumnWidth(0, column);
}

void CSettingBoxPage::FillConfigList() {
  configList_.DeleteAllItems();
  store_.FillListControl(configList_, record_->Source);
}

void CSettingBoxPage::SelectConfigItem(int index) {
  if (index < 0) return;
  // Selecting an item makes the list send its item-changed notification, so that notification's
  // handler can run before this returns.
  configList_.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  configList_.EnsureVisible(index, FALSE);
}

void CSettingBoxPage::ShowConfigButtons(const tagSettingStructEx* entry) {
  // Save As is disabled only for an entry that cannot be edited. Delete is enabled only for an
  // entry the user saved.
  GetDlgItem(IDC_SAVE_AS)->EnableWindow(!entry || entry->Editable == 1);
  GetDlgItem(IDC_DELETE)->EnableWindow(entry && entry->UserEntry == 1);
}

// The current settings go into the source's Custom slot as editable and not a user entry.
// currentConfig_ is set before the item is selected so that SetFocusScanConfig's guard ignores the
// selection that follows.
void CSettingBoxPage::SaveToCustom() {
  const int custom = store_.CustomIndex(record_->Source);
  tagSettingStructEx scratch{};
  CopySettings(scratch.settings, *record_);
  scratch.Editable = 1;
  scratch.UserEntry = 0;
  store_.Overwrite(custom, record_->Source, &configList_, scratch);
  currentConfig_ = custom;
  ShowConfigButtons(&scratch);
  SelectConfigItem(custom);
}

void CSettingBoxPage::OnItemchangedScansettinglist(NMHDR*, LRESULT* result) {
  TraceScope scope(L"CSettingBoxPage::OnItemchangedScansettinglist");
  *result = 0;
  if (!m_hWnd) return;
  // The item must be both selected and focused; -1 means the selection was lost.
  const int index = configList_.GetNextItem(-1, LVNI_SELECTED | LVNI_FOCUSED);
  if (index < 0) {
    WriteTrace(L"Kill focus from scan setting\r\n");
    return;
  }
  WriteTrace(L"set focus from scan setting\r\n");
  SetFocusScanConfig(index);
}

void CSettingBoxPage::SetFocusScanConfig(int index) {
  TraceScope scope(L"CSettingBoxPage::SetFocusScanConfig");
  // Choosing the entry already current does nothing, so SaveToCustom's own selection reloads
  // nothing.
  if (index == currentConfig_) return;
  currentConfig_ = index;
  // The tasks are removed before the new settings replace the record.
  ClearScanTasks();
  tagSettingStructEx entry{};
  store_.Select(index, &entry, record_->Source);
  CopySettings(*record_, entry.settings);
  ShowConfigButtons(&entry);
  AreaFollowsSize();
}

// The area takes the size and both sides are flagged as changed. The host then hears of the area,
// the unit and the cropping (1 when cropping is off), and the controls are refreshed last.
void CSettingBoxPage::AreaFollowsSize() {
  record_->AreaWidth = record_->Width;
  record_->AreaHeight = record_->Height;
  record_->WidthChanged = record_->HeightChanged = 1;
  SendRecord(WM_AREA_CHANGED, 0);
  Send(WM_UNIT_CHANGED, static_cast<WPARAM>(record_->Unit), record_->Resolution);
  SendRecord(WM_AUTOCROP_CHANGED, record_->AutoCrop != 1 ? 1 : 0);
  RefreshFromRecord();
}

void CSettingBoxPage::OnClickedSaveAs() {
  const std::wstring caption = QuorraConfig().ProductName;
  // When the list is full, no dialog is opened.
  if (configList_.GetItemCount() >= CScanConfigStore::kMaxEntries) {
    MessageBoxW(m_hWnd, LoadText(IDS_CONFIG_LIMIT), caption.c_str(), MB_ICONERROR);
    return;
  }
  const int selected = configList_.GetNextItem(-1, LVNI_SELECTED);
  CScanConfig dialog(store_, record_->Source, this);
  dialog.m_name = selected >= 0 ? configList_.GetItemText(selected, 0) : LoadText(IDS_NAME_PROMPT);
  if (dialog.DoModal() != IDOK) return;
  tagSettingStructEx scratch{};
  CopySettings(scratch.settings, *record_);
  scratch.Editable = 1;
  scratch.UserEntry = 1;
  CString name = dialog.m_name;
  name.Trim();
  SetRecordName(scratch.settings, name.GetString());
  int index = -1;
  // A result of 0 adds a new entry and 2 overwrites the entry at index; any other result leaves
  // the store unchanged.
  const int found = store_.FindByName(record_->Source, name.GetString(), &index);
  if (found == 0) store_.Add(record_->Source, &configList_, scratch);
  if (found == 2) store_.Overwrite(index, record_->Source, &configList_, scratch);
  currentConfig_ = store_.ActiveIndex(record_->Source);
  SelectConfigItem(currentConfig_);
  // The buttons follow the stored entry that the store now reports as active.
  ShowConfigButtons(&store_.Entries(record_->Source)[static_cast<size_t>(currentConfig_)]);
}

void CSettingBoxPage::OnClickedDelete() {
  const int selected = configList_.GetNextItem(-1, LVNI_SELECTED);
  // The last remaining entry cannot be deleted.
  if (configList_.GetItemCount() <= 1 || selected < 0) return;
  CString question;
  question.Format(LoadText(IDS_CONFIG_DELETE), configList_.GetItemText(selected, 0).GetString());
  if (MessageBoxW(m_hWnd, question, QuorraConfig().ProductName.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  if (!store_.Remove(selected, record_->Source, &configList_)) return;
  // The selection stays at the old current index, clamped to the shorter list; with three entries
  // and the third current, the second is chosen. Setting currentConfig_ to -1 lets
  // SetFocusScanConfig load it.
  const int next = std::min(currentConfig_, configList_.GetItemCount() - 1);
  currentConfig_ = -1;
  SelectConfigItem(next);
}

void CSettingBoxPage::OnSelchangeScanSource() {
  const int source = sourceList_.GetCurSel();
  // -1 or the source already in use is ignored.
  if (source == record_->Source || source < 0) return;
  record_->Source = source;
  ShowDuplexControls();
  record_->AreaCommand = nullptr;
  if (!OnGlass()) record_->AutoCrop = 0;
  ShowCropControls();
  FillSizeList();
  FillConfigList();
  // The source's active index is clamped to the number of entries in its list.
  currentConfig_ = std::min(store_.ActiveIndex(source), configList_.GetItemCount() - 1);
  const int kept = currentConfig_;
  SelectConfigItem(kept);
  tagSettingStructEx entry{};
  store_.Select(currentConfig_, &entry, source);
  // The duplex setting survives the copy of the source's stored settings.
  const int duplex = record_->Duplex;
  CopySettings(*record_, entry.settings);
  record_->Duplex = duplex;
  record_->AreaCommand = nullptr;
  // The host hears of the whole change first, and then the source's Custom entry is applied.
  SendRecord(WM_SETTINGS_CHANGED, 1);
  ApplyConfiguration(store_.CustomIndex(source));
}

void CSettingBoxPage::ApplyConfiguration(int index) {
  ClearScanTasks();
  currentConfig_ = index;
  tagSettingStructEx scratch{};
  store_.Select(index, &scratch, record_->Source);
  const int duplex = record_->Duplex;
  CopySettings(*record_, scratch.settings);
  record_->Duplex = duplex;
  record_->AreaWidth = record_->Width;
  record_->AreaHeight = record_->Height;
  record_->WidthChanged = record_->HeightChanged = 1;
  ShowConfigButtons(&scratch);
  RefreshFromRecord();
  SendRecord(WM_AREA_CHANGED, 0);
  Send(WM_UNIT_CHANGED, static_cast<WPARAM>(record_->Unit), record_->Resolution);
  // The flag is cleared and the click handler replayed, so the record's size, size entry and tasks
  // follow the check box that RefreshFromRecord left.
  if (record_->AutoCrop) {
    record_->AutoCrop = 0;
    OnClickedAutoCrop();
  }
  SelectConfigItem(index);
}
