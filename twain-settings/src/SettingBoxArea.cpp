// The settings page's lower half: the scan size (standard or user-defined),
// the unit it is shown in, the typed width and height with their range
// warning, the scan-task tabs that mirror the host's areas, and automatic
// cropping.
#include "SettingBoxPage.h"

#include "HostMessages.h"
#include "ModuleSettings.h"
#include "PaperSizes.h"
#include "Rounding.h"
#include "SettingBoxParts.h"
#include "Texts.h"
#include "Trace.h"

#include "../res/resource.h"

#include <win/kernel.h>
#include <win/loader.h>

#include <cmath>
#include <memory>

using namespace setting_box;
using quorra::LoadText;

namespace {

// Sizes are kept in inches in the record; this converts them for showing in centimetres and for
// reading centimetres typed in.
constexpr double kCmPerInch = 2.54;

}  // namespace

namespace {

// Made on the page's thread and handed to the warning thread, which owns and deletes it.
struct RangeWarning {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  HMODULE library;  // the reference the warning's thread holds on this library
};

// The warning's thread runs this library's code until its very end, so it
// holds a reference that keeps the library loaded while a host that unloads
// it meanwhile goes on; it drops the reference only as it ends.
DWORD WINAPI ShowRangeWarningBox(LPVOID parameter) {
  // The library handle is copied out of the record so that the record can be freed first.
  // FreeLibraryAndExitThread never returns, so no destructor after it would run.
  HMODULE library = nullptr;
  {
    const std::unique_ptr<RangeWarning> warning(static_cast<RangeWarning*>(parameter));
    library = warning->library;
    quorra::Guarded(L"range warning thread", 0, [&] {
      return MessageBoxW(warning->owner, warning->text.c_str(), warning->caption.c_str(), MB_ICONERROR);
    });
  }
  FreeLibraryAndExitThread(library, 0);
}

}  // namespace

// The text is cut to 254 characters. Without the flag
// GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, GetModuleHandleExW adds a reference to the module.
// When that call fails, no warning is shown at all.
void CSettingBoxPage::ShowRangeWarning(const CString& text) {
  // The warning comes from a thread of its own; the handler goes on at once.
  // The reference is taken here, before the host can unload the library.
  auto warning = std::make_unique<RangeWarning>(
      RangeWarning{m_hWnd, std::wstring(text.GetString()).substr(0, 254), QuorraConfig().ProductName, nullptr});
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ShowRangeWarningBox),
                          &warning->library))
    return;
  const HMODULE library = warning->library;
  // Once the thread starts, it owns both the record and the reference. If it does not start, the
  // unique_ptr frees the record and the reference is dropped here.
  if (HANDLE thread = CreateThread(nullptr, 0, ShowRangeWarningBox, warning.get(), 0, nullptr)) {
    warning.release();  // the thread's now
    // Closing the handle does not stop the thread; the page simply keeps no handle to it.
    CloseHandle(thread);
  } else {
    FreeLibrary(library);
  }
}

void CSettingBoxPage::FillSizeList() {
  if (!m_hWnd) return;
  sizeList_.ResetContent();
  // Each entry carries its size code as item data, which is how SelectSizeEntry finds it again.
  for (const PaperSize& size : PaperSizesOf(record_->Source))
    sizeList_.SetItemData(sizeList_.AddString(LoadText(size.stringId)), static_cast<DWORD_PTR>(size.code));
  // The width and height can be typed only on the glass.
  widthEdit_.EnableWindow(OnGlass());
  heightEdit_.EnableWindow(OnGlass());
}

void CSettingBoxPage::SelectSizeEntry(int code) { SelectByData(sizeList_, static_cast<DWORD_PTR>(code)); }

void CSettingBoxPage::ShowSize() {
  // Inches and centimetres are shown to two decimals. Pixels are inches times the resolution, so
  // 8.5 in at 300 dpi shows as 2550 and in centimetres as 21.59.
  const auto text = [&](double inches) {
    switch (record_->Unit) {
      case kUnitInch:
        return Number(RoundHalfAwayFromZero(inches, 2));
      case kUnitCm:
        return Number(RoundHalfAwayFromZero(inches * kCmPerInch, 2));
      default:
        return Whole(static_cast<long long>(RoundHalfAwayFromZero(inches * record_->Resolution, 0)));
    }
  };
  // An unknown unit leaves the edits as they are. The last texts are remembered so that
  // OnKillfocusSide can tell an unedited field.
  if (record_->Unit < kUnitInch || record_->Unit > kUnitPixel) return;
  lastWidthText_ = text(record_->Width);
  lastHeightText_ = text(record_->Height);
  widthEdit_.SetWindowText(lastWidthText_);
  heightEdit_.SetWindowText(lastHeightText_);
}

void CSettingBoxPage::SetSizeRanges() {
  struct Range {
    double minWidth, maxWidth, minHeight, maxHeight;
  };
  const bool glass = OnGlass();
  // These are the inch ranges for the glass and for the other source. The pixel ranges come from
  // the inch ranges, so on the glass at 300 dpi the width runs from 90 to 2550.
  Range range = glass ? Range{0.3, 8.5, 0.3, 11.693} : Range{5.5, 8.5, 5.5, 8.5};
  if (record_->Unit == kUnitCm) range = glass ? Range{0.76, 21.59, 0.76, 29.7} : Range{13.97, 21.59, 13.97, 35.56};
  if (record_->Unit == kUnitPixel) {
    const auto pixels = [&](double inches) { return RoundHalfAwayFromZero(inches * record_->Resolution, 0); };
    range = {pixels(range.minWidth), pixels(range.maxWidth), pixels(range.minHeight), pixels(range.maxHeight)};
  }
  widthEdit_.SetLimits(range.minWidth, range.maxWidth, 2, 2, 0);
  heightEdit_.SetLimits(range.minHeight, range.maxHeight, 2, 2, 0);
}

int CSettingBoxPage::PreviewDpi() const {
  const BITMAPINFOHEADER* header = preview_ ? preview_->Header() : nullptr;
  if (!header) return 0;
  // Nearest whole dpi, an exact half rounding down.
  const double dpi = header->biXPelsPerMeter * 2.54 / 100;
  return static_cast<int>(std::ceil(dpi - 0.5));
}

void CSettingBoxPage::OnSelchangeScanSizeList() {
  TraceScope scope(L"CSettingBoxPage::OnSelchangeScanSizeList()");
  const int selected = sizeList_.GetCurSel();
  // When nothing is selected the value is -1, which is then stored as the paper size.
  const int value = selected >= 0 ? static_cast<int>(sizeList_.GetItemData(selected)) : -1;
  // Choosing the size already held changes nothing and sends nothing.
  if (value == record_->PaperSize) return;
  record_->PaperSize = value;
  // On the glass, choosing a size turns auto cropping off and tells the host.
  if (OnGlass()) {
    record_->AutoCrop = 0;
    autoCrop_.SetCheck(BST_UNCHECKED);
    SendRecord(WM_AUTOCROP_CHANGED, 0);
  }
  // Only a standard size moves the area back to the origin; a user-defined size keeps its offset.
  if (value != kUserPaperSize) record_->AreaLeft = record_->AreaTop = 0;
  // A known code brings its own dimensions. Any other code, user-defined or unknown, falls back to
  // the area's current extent.
  if (const PaperSize* size = FindPaperSize(value)) {
    record_->Width = size->width;
    record_->Height = size->height;
    record_->AutoCrop = 0;
    autoCrop_.SetCheck(BST_UNCHECKED);
  } else {
    record_->Width = record_->AreaWidth;
    record_->Height = record_->AreaHeight;
    if (Host().NotifyHost == 1) SendRecord(WM_AREA_CHANGED, 0);
  }
  if (value != kUserPaperSize) {
    record_->AreaWidth = record_->Width;
    record_->AreaHeight = record_->Height;
  }
  // Away from the glass, a standard size is centred across the preview. For example, a preview
  // 2550 px wide at 300 dpi with a width of 5.5 in gives (2550 - 1650) / 2 = 450. A page wider
  // than the preview gives a negative result, which is stored as 0.
  if (!OnGlass() && value != kUserPaperSize) {
    const int dpi = PreviewDpi();
    // dpi > 0 only when preview_ and its header exist, so this dereference needs that check.
    const int previewWidth = dpi > 0 ? preview_->Header()->biWidth : 0;
    const int left = (previewWidth - static_cast<int>(std::trunc(dpi * record_->Width))) / 2;
    record_->AreaLeft = dpi > 0 && left > 0 ? left : 0;
  }
  SaveToCustom();
  if (Host().NotifyHost == 1 && value != kUserPaperSize) {
    ShowSize();
    record_->AreaWidth = record_->Width;
    record_->AreaHeight = record_->Height;
    record_->WidthChanged = record_->HeightChanged = 1;
    SendRecord(WM_AREA_CHANGED, 0);
  }
  ShowSize();
  UpdatePreview();
}

void CSettingBoxPage::OnSelchangeUnit() {
  const int unit = unitList_.GetCurSel();
  // -1 means nothing is selected in the unit list.
  if (unit == record_->Unit || unit < 0) return;
  record_->Unit = unit;
  ShowSize();
  SetSizeRanges();
  // The host gets the new unit together with the resolution, which it needs to turn pixels into
  // inches.
  Send(WM_UNIT_CHANGED, static_cast<WPARAM>(record_->Unit), record_->Resolution);
  SaveToCustom();
}

void CSettingBoxPage::OnKillfocusSide(bool width) {
  CFloatEdit& edit = width ? widthEdit_ : heightEdit_;
  CString& last = width ? lastWidthText_ : lastHeightText_;
  CString text;
  edit.GetWindowText(text);
  // An untouched field, or one given back its shown text, does nothing.
  if (text == last) return;
  // Text that is not a number reads as 0, which then fails the range check below and brings up the
  // warning.
  const double typed = _wtof(text);
  double inches = typed;
  if (record_->Unit == kUnitCm) inches = typed / kCmPerInch;
  // For example, 2550 pixels at 300 dpi is 8.5 in. A resolution of 0 gives infinity or NaN, and
  // both fail the range check.
  if (record_->Unit == kUnitPixel) inches = typed / record_->Resolution;
  double& side = width ? record_->Width : record_->Height;
  const auto restore = [&] {
    ShowSize();
    edit.SetWindowText(width ? lastWidthText_ : lastHeightText_);
  };
  // A value that would push the area out of the preview is refused silently.
  const int offset = width ? record_->AreaLeft : record_->AreaTop;
  const int dpi = PreviewDpi();
  // The check runs only when the area has an offset. For example, a left offset of 450 with 8.5 in
  // at 300 dpi reaches 450 + 2550 = 3000, which is beyond a 2550-pixel preview, so the old text
  // comes back.
  if (offset != 0 && dpi > 0) {
    const int extent = width ? preview_->Header()->biWidth : preview_->Header()->biHeight;
    if (offset + RoundHalfAwayFromZero(inches * dpi, 0) > extent) return restore();
  }
  // These are the glass limits in inches, used whatever the source is.
  const double low = 0.3, high = width ? 8.5 : 11.693;
  // The condition is written as a negation so that NaN also counts as out of range.
  if (!(inches >= low && inches <= high)) {
    CString warning;
    if (record_->Unit == kUnitPixel) {
      warning.Format(LoadText(IDS_RANGE_PIXEL),
                     Whole(static_cast<long long>(RoundHalfAwayFromZero(low * record_->Resolution, 0))).GetString(),
                     Whole(static_cast<long long>(RoundHalfAwayFromZero(high * record_->Resolution, 0))).GetString());
    } else {
      const double scale = record_->Unit == kUnitCm ? kCmPerInch : 1.0;
      const CString lowText = record_->Unit == kUnitCm ? L"0.76" : Number(low);
      // For example, the width limit of 8.5 in is shown as 21.59 in centimetres.
      const CString highText = Number(RoundHalfAwayFromZero(high * scale, 2));
      warning.Format(LoadText(record_->Unit == kUnitCm ? IDS_RANGE_CM : IDS_RANGE_INCH), lowText.GetString(),
                     highText.GetString());
    }
    ShowRangeWarning(warning);
    return restore();
  }
  // An accepted value turns auto cropping off, becomes the area's extent, makes the size
  // user-defined, updates the Custom entry and tells the host.
  side = inches;
  record_->AutoCrop = 0;
  autoCrop_.SetCheck(BST_UNCHECKED);
  SendRecord(WM_AUTOCROP_CHANGED, 1);
  (width ? record_->AreaWidth : record_->AreaHeight) = side;
  // Remembering the accepted text means the next focus loss without an edit is ignored.
  last = text;
  (width ? record_->WidthChanged : record_->HeightChanged) = 1;
  record_->PaperSize = kUserPaperSize;
  SelectSizeEntry(kUserPaperSize);
  SaveToCustom();
  SendRecord(WM_AREA_CHANGED, 0);
}

void CSettingBoxPage::OnClickedAutoCrop() {
  record_->AutoCrop = autoCrop_.GetCheck() == BST_CHECKED ? 1 : 0;
  SendRecord(WM_AUTOCROP_CHANGED, 0);
  // Turning cropping on keeps the area's extent as a user-defined size and removes every scan
  // task.
  if (record_->AutoCrop) {
    record_->Width = record_->AreaWidth;
    record_->Height = record_->AreaHeight;
    record_->PaperSize = kUserPaperSize;
    SelectSizeEntry(kUserPaperSize);
    ShowSize();
    ClearScanTasks();
  } else {
    record_->AreaLeft = record_->AreaTop = 0;
    // Turning cropping off puts the area back at the origin with 8.5 × 11 in (size code 4) or
    // 8.268 × 11.693 in (size code 6), depending on LetterLocale.
    const bool letter = LetterLocale();
    record_->Width = letter ? 8.5 : 8.268;
    record_->Height = letter ? 11.0 : 11.693;
    record_->PaperSize = letter ? 4 : 6;
    record_->AreaWidth = record_->Width;
    record_->AreaHeight = record_->Height;
    record_->WidthChanged = record_->HeightChanged = 1;
    SelectSizeEntry(record_->PaperSize);
    ShowSize();
    SendRecord(WM_AREA_CHANGED, 0);
  }
  UpdateRemoveButton();
  SaveToCustom();
}

void CSettingBoxPage::ShowCropControls() {
  const bool glass = OnGlass();
  // Away from the glass, the check box is cleared and the crop box, the task tabs and the Remove
  // button are hidden.
  if (!glass) autoCrop_.SetCheck(BST_UNCHECKED);
  autoCrop_.ShowWindow(glass ? SW_SHOW : SW_HIDE);
  autoCrop_.EnableWindow(glass);
  for (int id : {IDC_TASK_LABEL, IDC_SCAN_TASKS, IDC_REMOVE_TASK})
    GetDlgItem(id)->ShowWindow(glass ? SW_SHOW : SW_HIDE);
  UpdateRemoveButton();
}

void CSettingBoxPage::UpdateRemoveButton() {
  if (!OnGlass()) return;
  // Remove is enabled only while there are tabs and auto cropping is off.
  GetDlgItem(IDC_REMOVE_TASK)->EnableWindow(scanTasks_.GetItemCount() > 0 && record_->AutoCrop == 0);
}

void CSettingBoxPage::RemoveSelectedTask(bool notifySelection) {
  int selected = scanTasks_.GetCurSel();
  // The command points to a local, so AreaCommand is cleared as soon as SendRecord returns; the
  // pointer must not outlive this call.
  AreaCommandPair pair{selected, 3};
  // The tabs have no text, so the last one is removed and the selection is clamped. For example,
  // with three tabs and tab 2 selected, the selection becomes 1, and the host gets the old index 2
  // in the command.
  scanTasks_.DeleteItem(scanTasks_.GetItemCount() - 1);
  if (selected > scanTasks_.GetItemCount() - 1) selected = scanTasks_.GetItemCount() - 1;
  scanTasks_.SetCurSel(selected);
  UpdateRemoveButton();
  record_->AreaCommand = &pair;
  SendRecord(WM_SETTINGS_CHANGED, 0);
  record_->AreaCommand = nullptr;
  if (!notifySelection) return;
  int current = scanTasks_.GetCurSel();
  WriteTrace(L"ActiveSCanTask =%d\n", current);
  // The LPARAM points to a local, so it is valid only while Send runs.
  Send(WM_SCANTASK_SELECTED, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&current));
}

void CSettingBoxPage::OnClickedRemoveTask() {
  if (scanTasks_.GetItemCount() > 0) RemoveSelectedTask(true);
}

void CSettingBoxPage::ClearScanTasks() {
  while (scanTasks_.GetItemCount() > 0) RemoveSelectedTask(false);
}

void CSettingBoxPage::AddScanTask() {
  scanTasks_.SetMinTabWidth(18);
  scanTasks_.InsertItem(scanTasks_.GetItemCount(), L"", scanTasks_.GetItemCount());
  scanTasks_.SetPadding(CSize(2, 3));
  scanTasks_.SetCurSel(scanTasks_.GetItemCount() - 1);
}

void CSettingBoxPage::OnSelchangeScanTask(NMHDR*, LRESULT*) {
  // The notification can arrive while the page has no window.
  if (!m_hWnd) return;
  int current = scanTasks_.GetCurSel();
  WriteTrace(L"ActiveSCanTask =%d\n", current);
  Send(WM_SCANTASK_SELECTED, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&current));
}

void CSettingBoxPage::UserDefinedSize() {
  // This marks the size as user-defined without changing its dimensions.
  record_->PaperSize = kUserPaperSize;
  SelectSizeEntry(kUserPaperSize);
}
