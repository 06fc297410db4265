// The settings page's scanners: the list kept in the scanner-list file, the
// refresh that searches for them, the one chosen last, the add-address
// entry, and what the host and the sources hear of the scanner chosen.
#include "SettingBoxPage.h"

#include "AddScannerDialog.h"
#include "Common/USB/USBPort.h"
#include "HostMessages.h"
#include "ModuleSettings.h"
#include "SaveFailure.h"
#include "Texts.h"
#include "Trace.h"

#include "../res/resource.h"

#include <algorithm>

using quorra::LoadText;

// A USB scanner is labelled "USB" when the list holds one, else "USB" plus the number of USB
// scanners before it in deviceList_. For example, in [network, USB, network, USB] index 1 gives
// "USB0" and index 3 gives "USB1", counting USB entries that FillScannerList hides.
CString CSettingBoxPage::DeviceText(const tagDeviceInfo& device, size_t index) const {
  // Each scanner is labelled by its kind: a network scanner by its address.
  if (device.Kind != kDeviceUsb) return DeviceAddress(device).c_str();
  const size_t usbCount = static_cast<size_t>(std::count_if(
      deviceList_.begin(), deviceList_.end(), [](const tagDeviceInfo& d) { return d.Kind == kDeviceUsb; }));
  if (usbCount == 1) return L"USB";
  size_t usbIndex = 0;
  for (size_t i = 0; i < index; ++i) usbIndex += deviceList_[i].Kind == kDeviceUsb;
  CString text;
  text.Format(L"USB%d", static_cast<int>(usbIndex));
  return text;
}

// Each entry's item data is its index in deviceList_, so skipped USB scanners leave labels and
// indices matched. The add-address entry exists only in network mode and is always last, carrying
// CB_ERR, which OnSelchangeScanner and AddScannerByAddress rely on.
void CSettingBoxPage::FillScannerList() {
  scannerList_.ResetContent();
  for (size_t i = 0; i < deviceList_.size(); ++i) {
    if (deviceList_[i].Kind == kDeviceUsb && !QuorraConfig().usbEnabled()) continue;
    scannerList_.SetItemData(scannerList_.AddString(DeviceText(deviceList_[i], i)), i);
  }
  if (QuorraConfig().networkMode())
    scannerList_.SetItemData(scannerList_.AddString(LoadText(IDS_ADD_ADDRESS_ENTRY)), CB_ERR);
  scannerList_.SetCurSel(0);
}

// The scanner's capabilities come from byte 12 of its status reply.
void CSettingBoxPage::SetCapabilitiesFromReply(const uint8_t* reply) { SetCapabilities(currentDevice_, reply[12]); }

// An entry pointing into deviceList_ gives that scanner's address; any other selected entry gives
// its own text in network mode. With nothing selected, currentDevice_ keeps its address. wParam
// tells the host whether network mode is on.
void CSettingBoxPage::SendScannerChanged() {
  const int selected = scannerList_.GetCurSel();
  const DWORD_PTR item = selected >= 0 ? scannerList_.GetItemData(selected) : CB_ERR;
  if (item != static_cast<DWORD_PTR>(CB_ERR) && item < deviceList_.size()) {
    SetDeviceAddress(currentDevice_, DeviceAddress(deviceList_[item]));
  } else if (selected >= 0 && QuorraConfig().networkMode()) {
    CString text;
    scannerList_.GetLBText(selected, text);
    SetDeviceAddress(currentDevice_, text.GetString());
  }
  Send(WM_SCANNER_CHANGED, QuorraConfig().networkMode() ? 1 : 0,
       reinterpret_cast<LPARAM>(DeviceAddress(currentDevice_).c_str()));
}

// The address under Device/Default is probed as IPv4 or IPv6. A scanner that answers becomes
// currentDevice_, is listed once and has its address-labelled entry selected; otherwise
// currentDevice_ stays as it was. The device window hears of it in every case, a malformed address
// included.
void CSettingBoxPage::ReadDefaultIP() {
  std::wstring address = choiceReads_.Text(L"Device", L"Default", L"", QuorraConfig().configurationFile, 256);
  uint8_t reply[kStatusReplySize] = {};
  int answered = 0;
  if (ParseIPv4Address(address)) {
    answered = CheckScannerIP(search_, address, reply);
  } else if (IsIPv6Address(address)) {
    answered = CheckScannerIP_v6(address, search_, reply);
  } else {
    WriteTrace(L"ReadDefaultIP error!\r\n");
    if (Host().DeviceWindow)
      ::SendMessageW(Host().DeviceWindow, WM_DEVICE_SELECTED, 1, reinterpret_cast<LPARAM>(&currentDevice_));
    return;
  }
  if (answered) {
    currentDevice_ = DeviceFromReply(kDeviceChecked, address, reply);
    SetCapabilitiesFromReply(reply);
    AppendIfNew(deviceList_, currentDevice_);
    FillScannerList();
    const int entry = scannerList_.FindStringExact(-1, address.c_str());
    scannerList_.SetCurSel(entry >= 0 ? entry : 0);
  }
  if (Host().DeviceWindow)
    ::SendMessageW(Host().DeviceWindow, WM_DEVICE_SELECTED, 1, reinterpret_cast<LPARAM>(&currentDevice_));
}

// The list is written only when it was read without error and a file is configured, so a list that
// failed to load is not overwritten.
void CSettingBoxPage::SaveScanners(HWND owner) const {
  const std::wstring& file = QuorraConfig().scannerListFile;
  if (scannersUnread_ == ERROR_SUCCESS && !file.empty() && !SaveScannerList(file, deviceList_))
    quorra::ReportFailedSave(owner, L"the list of scanners", GetLastError());
}

// Rebuilds the list from scratch: USB scanners first, then the IPv4 and IPv6 network searches,
// with AppendIfNew dropping repeats. It is then saved, shown again and its first entry treated as
// chosen.
void CSettingBoxPage::OnClickedRefresh() {
  const ModuleConfig& config = QuorraConfig();
  deviceList_.clear();
  if (config.usbEnabled()) {
    CSearchDialog notice;
    notice.Show(this, IDS_SEARCH_LOCAL);
    EnumUsbScanners(config.mfpConfigFile, deviceList_);
  }
  if (config.networkMode()) {
    CSearchDialog notice;
    notice.Show(this, IDS_SEARCH_NETWORK);
    std::vector<tagDeviceInfo> found;
    SearchScannerIP_In_LAN(search_, found);
    SearchScannerIP_In_LAN_v6(search_, found);
    for (const tagDeviceInfo& device : found) AppendIfNew(deviceList_, device);
  }
  SaveScanners(m_hWnd);
  FillScannerList();
  ScannerChosen();
}

void CSettingBoxPage::AddScannerByAddress() {
  CAddScannerIP dialog(this);
  // Taken before the dialog, this is the add-address entry's index, last in the list.
  const int addEntry = scannerList_.GetCount() - 1;
  if (dialog.DoModal() == IDOK) {
    const std::wstring address = DeviceAddress(dialog.m_device);
    AppendIfNew(deviceList_, dialog.m_device);
    FillScannerList();
    scannerList_.SetCurSel(scannerList_.FindStringExact(-1, address.c_str()));
    return;
  }
  // After a cancel, the entry of currentDevice_ is selected again, or the first entry when it is
  // missing or is the add entry; with [A, B, add] and B current that is entry 1. An add entry
  // standing alone stays selected.
  if (addEntry == 0) return;
  const int current = scannerList_.FindStringExact(-1, DeviceAddress(currentDevice_).c_str());
  scannerList_.SetCurSel(current >= 0 && current != addEntry ? current : 0);
}

void CSettingBoxPage::OnSelchangeScanner() {
  const int chosen = scannerList_.GetCurSel();
  // Choosing the add-address entry runs its dialog first; ScannerChosen then acts on whatever the
  // dialog left selected.
  if (chosen >= 0 && scannerList_.GetItemData(chosen) == static_cast<DWORD_PTR>(CB_ERR)) AddScannerByAddress();
  ScannerChosen();
}

void CSettingBoxPage::ScannerChosen() {
  const ModuleConfig& config = QuorraConfig();
  // This must come first: it sets currentDevice_'s address, which the probe below uses.
  SendScannerChanged();
  const int selected = scannerList_.GetCurSel();
  const DWORD_PTR item = selected >= 0 ? scannerList_.GetItemData(selected) : CB_ERR;
  // CB_ERR as an unsigned value is never below the list's size, so the add entry and no selection
  // both count as non-USB.
  const bool usbDevice = item < deviceList_.size() && deviceList_[item].Kind == kDeviceUsb;
  if (config.networkMode() && !usbDevice) {
    std::wstring address = DeviceAddress(currentDevice_);
    uint8_t reply[kStatusReplySize] = {};
    if (ParseIPv4Address(address)) {
      CheckScannerIP(search_, address, reply);
    } else if (IsIPv6Address(address)) {
      CheckScannerIP_v6(address, search_, reply);
    }
    // The host hears of the scanner once its capabilities are known.
    SetCapabilitiesFromReply(reply);
    if (!currentDevice_.HasDuplex) record_->Duplex = 0;
    ::SendMessageW(Host().DeviceWindow, WM_DEVICE_SELECTED, 1, reinterpret_cast<LPARAM>(&currentDevice_));
  } else if (config.usbEnabled() && Host().DeviceWindow) {
    ::SendMessageW(Host().DeviceWindow, WM_DEVICE_SELECTED, 0, reinterpret_cast<LPARAM>(&currentDevice_));
  }
  ApplyCapabilities();
}
