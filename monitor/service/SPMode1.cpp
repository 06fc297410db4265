/*
 * Runs the "SP Mode 1" service page. Tables of number fields and switch lists map each control to
 * a device block byte and an option item, so the base page's helpers can load, compare and send
 * them by index. Fill rebuilds every control from a device record, HasChanged compares the
 * controls with a fresh snapshot, and SetOptions sends the values and writes them back into the
 * record. The output checks run apart from Apply: On or Off sends a keyword, starts the command
 * time-out and asks the reader for block 71, whose result bytes OnDataReady turns into a message.
 * m_unitOn ties On, Off and Fill together while a unit runs.
 */
#include "SPMode1.h"

#include <resource.h>

#include <MainTimers.h>
#include <MonitorGlobals.h>
#include <ResourceText.h>

#include <win/commctrl.h>
#include <win/kernel.h>
#include <win/user.h>

#include <algorithm>

namespace {

// Index of the brand id in kFields and m_numbers, the entry right after the sixteen registration
// fields.
constexpr int kBrandField = CSPMode1::kRegistrationFields;
// RequestID value that asks the reader for the output check's answer.
constexpr int kOutputCheckRequest = 45;
constexpr DWORD kOutputCheckPauseMs = 1000;

// Each registration field is a signed byte with the range −limit to limit and 0 in the replacement
// position, so a horizontal field runs from −60 to 60 and a vertical one from −40 to 40.
constexpr NumberField Registration(int edit, int spin, int limit, int block, int byte, std::int32_t item) {
  return {edit, spin, -limit, limit, block, byte, Stored::SignedByte, -limit, limit, 0, item, 1, true};
}
constexpr int kHorizontal = 60, kVertical = 40;

// The order fixes the indices into m_numbers and m_registration: sixteen registration fields, the
// brand id at kBrandField, then the two laser-power fields. The brand id has no spin, so
// DoDataExchange applies no range check to it.
constexpr NumberField kFields[] = {
    Registration(IDC_SP1_T1_HORIZ, IDC_SP1_T1_HORIZ_SPIN, kHorizontal, 70, 16, 0x1007E),
    Registration(IDC_SP1_T1_PLAIN, IDC_SP1_T1_PLAIN_SPIN, kVertical, 70, 8, 0x1007F),
    Registration(IDC_SP1_T1_THICK, IDC_SP1_T1_THICK_SPIN, kVertical, 70, 9, 0x10080),
    Registration(IDC_SP1_T1_THIN, IDC_SP1_T1_THIN_SPIN, kVertical, 70, 10, 0x10081),
    Registration(IDC_SP1_T2_HORIZ, IDC_SP1_T2_HORIZ_SPIN, kHorizontal, 70, 17, 0x10082),
    Registration(IDC_SP1_T2_PLAIN, IDC_SP1_T2_PLAIN_SPIN, kVertical, 70, 11, 0x10083),
    Registration(IDC_SP1_T2_THICK, IDC_SP1_T2_THICK_SPIN, kVertical, 72, 7, 0x10084),
    Registration(IDC_SP1_T2_THIN, IDC_SP1_T2_THIN_SPIN, kVertical, 70, 12, 0x10085),
    Registration(IDC_SP1_BP_HORIZ, IDC_SP1_BP_HORIZ_SPIN, kHorizontal, 70, 15, 0x10086),
    Registration(IDC_SP1_BP_PLAIN, IDC_SP1_BP_PLAIN_SPIN, kVertical, 70, 5, 0x10087),
    Registration(IDC_SP1_BP_THICK, IDC_SP1_BP_THICK_SPIN, kVertical, 70, 6, 0x10088),
    Registration(IDC_SP1_BP_THIN, IDC_SP1_BP_THIN_SPIN, kVertical, 70, 7, 0x10089),
    Registration(IDC_SP1_DP_HORIZ, IDC_SP1_DP_HORIZ_SPIN, kHorizontal, 70, 18, 0x1008A),
    Registration(IDC_SP1_DP_PLAIN, IDC_SP1_DP_PLAIN_SPIN, kVertical, 70, 13, 0x1008B),
    Registration(IDC_SP1_DP_THICK, IDC_SP1_DP_THICK_SPIN, kVertical, 72, 8, 0x1008C),
    Registration(IDC_SP1_DP_THIN, IDC_SP1_DP_THIN_SPIN, kVertical, 70, 14, 0x1008D),
    {IDC_SP1_BRAND_ID, 0, 0, 255, 39, 36, Stored::Byte, 0, 255, 0, 0x100C9},
    {IDC_SP1_LD1, IDC_SP1_LD1_SPIN, 42, 106, 72, 18, Stored::Byte, 42, 106, 74, 0x100A8, 1, true},
    {IDC_SP1_LD2, IDC_SP1_LD2_SPIN, 74, 137, 72, 19, Stored::Byte, 74, 137, 106, 0x100A9, 1, true},
};
// Keeps the table the same length as m_numbers.
static_assert(std::size(kFields) == CSPMode1::kRegistrationFields + 3);

// A switch: its list, the device byte, its option, and the value of its
// first item.
struct OptionList {
  int list, block, byte;
  std::int32_t item;
  // Subtracted from the device byte to get the list index and added back when sending; with base
  // 1, a byte of 2 selects the second item.
  int base;
  std::initializer_list<const wchar_t*> items;
};
// Fill, IsWatched, HasChanged and SetOptions all walk these switches in this order.
const OptionList kLists[CSPMode1::kOptionLists] = {
    {IDC_SP1_AUTO_IP, 71, 18, 0x100A3, 0, {L"Off", L"On"}},
    {IDC_SP1_DEBUG_TOOL, 71, 16, 0x100A4, 0, {L"Off", L"TCP", L"USB"}},
    {IDC_SP1_AIRPRINT, 71, 17, 0x100A5, 0, {L"Disable", L"Enable"}},
    {IDC_SP1_DISABLE_USB, 72, 15, 0x100A6, 0, {L"Off", L"On"}},
    {IDC_SP1_MACHINE_TYPE, 72, 16, 0x100A7, 1, {L"@Corvane", L"ZAV"}},
};

// The output checks, in list order, and the block 71 byte that reports each.
struct OutputCheck {
  const wchar_t* name;
  const char* keyword;
};
// A check's index here is its index in the combo box, because Fill adds the names in this order;
// StartOutputCheck indexes this array with that selection.
constexpr OutputCheck kOutputChecks[] = {
    {L"Main Motor", "OUTPUTCHECKMAINMOTOR"},
    {L"Middle Clutch", "OUTPUTCHECKMIDDLE"},
    {L"Tray 1 Clutch", "OUTPUTCHECKTRAY1"},
    {L"Bypass solenoid", "OUTPUTCHECKBPTRAY"},
    {L"Registration clutch", "OUTPUTCHECKREGIST"},
    {L"Reserve Clutch", "OUTPUTCHECKRESERVER"},
    {L"Fan High Speed", "OUTPUTCHECKFANHIGH"},
    {L"Fan Low Speed", "OUTPUTCHECKFANLOW"},
    {L"Erase Lamp", "OUTPUTCHECKERASE"},
    {L"Polygon Motor", "OUTPUTCHECKPOLYGON"},
    {L"Duplex Motor Normal", "OUTPUTCHECKDPNORMAL"},
    {L"Duplex Motor Reverse", "OUTPUTCHECKDPREVERSE"},
};

// What the device reports in block 71 bytes 19 to 31: executing (1), an
// illegal number (2 or 4), completed (3).
constexpr int kFirstResultByte = 19, kLastResultByte = 31;
struct ResultTexts {
  const wchar_t *executing, *illegal, *completed;
};
// Entry i belongs to block 71 byte 19 + i, so the thirteen entries cover bytes 19 to 31.
constexpr ResultTexts kResults[] = {
    {L"Main Motor output check is executing!", L"Main Motor output check is illegal number!",
     L"Main Motor output check completed."},
    {L"Middle clutch output check is executing!", L"Middle clutch output check is illegal number!",
     L"Middle clutch output check completed."},
    {L"Tray 1 clutch output check is executing!", L"Tray 1 clutch output check is illegal number!",
     L"Tray 1 clutch output check completed."},
    {L"Bypass solenoid output check is executing!", L"Bypass solenoid output check is illegal number!",
     L"Bypass solenoid output check completed."},
    {L"Registration clutch output check is executing!", L"Registration clutch output check is illegal number!",
     L"Regist clutch output check completed."},
    {L"Reserve clutch output check is executing!", L"Reserve clutch output check is illegal number!",
     L"Reserve clutch output check completed."},
    {L"Fan High Speed output check is executing!", L"Fan High Speed output check is illegal number!",
     L"Fan High Speed output check completed."},
    {L"Fan Low Speed output check is executing!", L"Fan Low Speed output check is illegal number!",
     L"Fan Low Speed output check completed."},
    {L"Erase Lamp output check is executing!", L"Erase Lamp output check is illegal number!",
     L"Erase Lamp output check completed."},
    {L"Polygon Motor output check is executing!", L"Polygon Motor output check is illegal number!",
     L"Polygon Motor output check completed."},
    {L"Tray 2 Motor output check is executing!", L"Tray 2 Motor output check is illegal number!",
     L"Tray 2 Motor output check completed."},
    {L"Normal Duplex Motor output check is executing!", L"Normal Duplex Motor output check is illegal number!",
     L"Duplex Motor Normal output check completed."},
    {L"Reverse Duplex Motor output check is executing!", L"Reverse Duplex Motor output check  is illegal number!",
     L"Duplex Motor Reverse output check completed."},
};
static_assert(std::size(kResults) == kLastResultByte - kFirstResultByte + 1);

// A device byte shown as the character it holds (nothing for a zero byte).
CString Character(BYTE b) { return b == 0 ? CString() : CString(static_cast<wchar_t>(b)); }

// Lines for the cartridge box, read from block 71: bytes 9 to 14 and the counts at offsets 44, 48
// and 52, with bytes 10 to 12 shown as characters.
std::vector<CString> CartridgeLines(const BYTE* b71) {
  return {L"Print Cartridge:",
          CounterLine(L" Kind ID:", 15, b71[9]),
          L" Toner End History:  " + Character(b71[10]),
          L" Refill Flag Status: " + Character(b71[11]) + Character(b71[12]),
          CounterLine(L" Unit Print Counter:", 2, SignedCount(b71, 44)),
          L"  ",
          L"OPC:",
          CounterLine(L" OPC Rotation Time:", 5, SignedCount(b71, 48)),
          CounterLine(L" Prev. OPC rotation time:", 1, SignedCount(b71, 52)),
          CounterLine(L" Alert status:", 10, b71[13]),
          CounterLine(L" Prev. Alert status:", 6, b71[14])};
}

}  // namespace

BEGIN_MESSAGE_MAP(CSPMode1, CServicePage)
ON_BN_CLICKED(IDC_SP1_OUTPUT_ON, OnOutputCheckOn)
ON_BN_CLICKED(IDC_SP1_OUTPUT_OFF, OnOutputCheckOff)
END_MESSAGE_MAP()

CSPMode1::CSPMode1()
    : CServicePage(IDD_SPMODE1, {7, 18, WM_DATA_SPMODE1, SPMode1Group, &SPMode1Window, MB_ICONEXCLAMATION}) {
  // The brand id starts at 1, the same value HasChanged uses for a number outside 0 to 255.
  m_numbers[kBrandField] = 1;
}

// Hands the base page the same table this file indexes, so its number helpers and this file agree
// on every index.
std::span<const NumberField> CSPMode1::NumberFields() const { return kFields; }

BOOL CSPMode1::OnInitDialog() {
  CServicePage::OnInitDialog();
  // Three characters are enough for the brand id's 0 to 255.
  m_brandId.SetLimitText(3);
  // Without the device's data the list holds no unit to switch.
  for (int id : {IDC_SP1_OUTPUT_ITEMS, IDC_SP1_OUTPUT_ON, IDC_SP1_OUTPUT_OFF}) GetDlgItem(id)->EnableWindow(FALSE);
  return TRUE;
}

// Controls are bound before their numbers and list indices are exchanged.
void CSPMode1::DoDataExchange(CDataExchange* dx) {
  CServicePage::DoDataExchange(dx);
  for (int i = 0; i < kRegistrationFields; ++i) DDX_Control(dx, kFields[i].edit, m_registration[i]);
  DDX_Control(dx, IDC_SP1_BRAND_ID, m_brandId);
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    DDX_Text(dx, kFields[i].edit, m_numbers[i]);
    // Only fields with a spin that come after the registration fields are range-checked, which
    // leaves the two laser-power fields: LD1 must stay within 42 to 106 and LD2 within 74 to 137.
    if (kFields[i].spin != 0 && i >= kRegistrationFields)
      DDV_MinMaxInt(dx, m_numbers[i], kFields[i].low, kFields[i].high);
  }
  for (int i = 0; i < kOptionLists; ++i) DDX_CBIndex(dx, kLists[i].list, m_lists[i]);
  DDX_CBIndex(dx, IDC_SP1_OUTPUT_ITEMS, m_outputItem);
}

void CSPMode1::PrepareActivation() {
  CServicePage::PrepareActivation();
  m_brandId.m_nMode = 6;
}

LRESULT CSPMode1::OnDataReady(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0) return CServicePage::OnDataReady(wParam, lParam);
  // An output check's answer ends its wait, unless the page's data is awaited.
  if (AwaitedRequest() == 0) DataPending = 0;
  // wParam 1 is the device's answer and stops the command time-out; 3 is that time-out, reported
  // only while the sheet window exists. Both return 0.
  if (wParam == 1) {
    ::KillTimer(MainWindowHandle, IDT_COMMAND_TIMEOUT);
    ShowOutputCheckResult();
  } else if (wParam == 3 && SheetWindowHandle != nullptr) {
    ::MessageBoxW(SheetWindowHandle, LoadText(IDS_WRONG_COMMUNICATION), LoadText(IDS_INFORMATION),
                  MB_OK | MB_ICONEXCLAMATION);
  }
  return 0;
}

void CSPMode1::Fill(const tagTYVData& record) {
  for (std::size_t i = 0; i < std::size(kFields); ++i) m_numbers[i] = LoadedNumber(kFields[i], record);
  ShowNumbers(record);
  FillLines(IDC_SP1_CARTRIDGE_INFO, CartridgeLines(BlockSlot(record, 71)));
  // The list is emptied before the names are added, so a second Fill does not double it.
  SendDlgItemMessage(IDC_SP1_OUTPUT_ITEMS, CB_RESETCONTENT);
  for (const OutputCheck& check : kOutputChecks)
    SendDlgItemMessage(IDC_SP1_OUTPUT_ITEMS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(check.name));
  // While a unit runs, the list shows it: "Off" switches that unit off.
  m_outputItem = m_unitOn >= 0 ? m_unitOn : 0;
  SendDlgItemMessage(IDC_SP1_OUTPUT_ITEMS, CB_SETCURSEL, static_cast<WPARAM>(m_outputItem));
  for (int i = 0; i < kOptionLists; ++i) {
    // Example: an AirPrint byte of 1 gives index 1, "Enable"; a machine-type byte of 1 gives index
    // 0.
    m_lists[i] = BlockSlot(record, kLists[i].block)[kLists[i].byte] - kLists[i].base;
    FillList(kLists[i].list, kLists[i].items, m_lists[i]);
  }
  // While a unit is on, only Off stays enabled, so a second unit cannot be switched on over it.
  const BOOL idle = m_unitOn < 0;
  GetDlgItem(IDC_SP1_OUTPUT_ITEMS)->EnableWindow(idle);
  GetDlgItem(IDC_SP1_OUTPUT_ON)->EnableWindow(idle);
  GetDlgItem(IDC_SP1_OUTPUT_OFF)->EnableWindow(TRUE);
  // Set last so that the filling above is not taken for user changes.
  m_bWatchChanges = 1;
}

// Only the five switch lists and the number edits count as changes; picking an output check does
// not mark the page as modified.
bool CSPMode1::IsWatched(UINT code, int controlId) const {
  if (code == CBN_SELCHANGE)
    return std::any_of(std::begin(kLists), std::end(kLists), [&](const OptionList& l) { return l.list == controlId; });
  return code == EN_CHANGE &&
         std::any_of(std::begin(kFields), std::end(kFields), [&](const NumberField& f) { return f.edit == controlId; });
}

bool CSPMode1::HasChanged() const {
  // A switch the page could not show leaves nothing to compare.
  if (std::any_of(std::begin(kLists), std::end(kLists), [&](const OptionList& l) { return Selection(l.list) < 0; }))
    return false;
  const tagTYVData record = TYVDataSnapshot();
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    int value = Number(kFields[i].edit);
    // Example: a typed 300 is compared as 1, so with a device value of 1 the page counts as
    // unchanged.
    if (i == kBrandField && (value < 0 || value > 255)) value = 1;
    if (value != DeviceNumber(kFields[i], record)) return true;
  }
  // Each list's selection is compared with its device byte minus the list's base.
  return std::any_of(std::begin(kLists), std::end(kLists), [&](const OptionList& l) {
    return ListDiffers(l.list, BlockSlot(record, l.block)[l.byte] - l.base);
  });
}

void CSPMode1::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  // The number fields are sent first, through the base page, and the switches after them.
  SetNumbers(options, &CPJLSetOptions::SetSPMode1Option, record);
  // A switch without a selection holds no value to send.
  for (const OptionList& l : kLists) {
    const int selected = Selection(l.list);
    if (selected < 0) continue;
    options.SetSPMode1Option(l.item, selected + l.base);
    // Writing the sent value into the record keeps the record equal to what the device was told.
    BlockSlot(record, l.block)[l.byte] = static_cast<BYTE>(selected + l.base);
  }
}

void CSPMode1::OnOutputCheckOn() {
  const int item = Selection(IDC_SP1_OUTPUT_ITEMS);
  // An empty selection switches nothing on.
  if (item < 0) return;
  StartOutputCheck(item, true);
  // Remembered so that Off and Fill act on this unit even if the list's selection changes.
  m_unitOn = item;
  GetDlgItem(IDC_SP1_OUTPUT_ITEMS)->EnableWindow(FALSE);
  GetDlgItem(IDC_SP1_OUTPUT_ON)->EnableWindow(FALSE);
}

void CSPMode1::OnOutputCheckOff() {
  // "Off" switches off the unit that "On" switched on, whatever the list shows.
  const int item = m_unitOn >= 0 ? m_unitOn : Selection(IDC_SP1_OUTPUT_ITEMS);
  if (item < 0) return;
  StartOutputCheck(item, false);
  // Cleared after the command so that the list and On are enabled for the next check.
  m_unitOn = -1;
  GetDlgItem(IDC_SP1_OUTPUT_ITEMS)->EnableWindow(TRUE);
  GetDlgItem(IDC_SP1_OUTPUT_ON)->EnableWindow(TRUE);
}

// Marks data pending, sends, starts the time-out that OnDataReady kills on an answer, pauses a
// second, and only then asks the reader for the answer.
void CSPMode1::StartOutputCheck(int item, bool on) {
  DataPending = 1;
  SendOneShotCommand(kOutputChecks[item].keyword, on ? "ON" : "OFF");
  ::SetTimer(MainWindowHandle, IDT_COMMAND_TIMEOUT, kCommandTimeoutMs, nullptr);
  ::Sleep(kOutputCheckPauseMs);
  RequestID = kOutputCheckRequest;
}

void CSPMode1::ShowOutputCheckResult() {
  BYTE b71[kDeviceBlockSize] = {};
  // The answer is read from the record's block 71, not from the message.
  CopyBlockSlot(71, b71);
  // The last unit that reports wins.
  const wchar_t* text = nullptr;
  for (int byte = kFirstResultByte; byte <= kLastResultByte; ++byte) {
    const ResultTexts& texts = kResults[byte - kFirstResultByte];
    // Values other than 1 to 4, such as 0, leave the chosen text as it was. Example: byte 19
    // holding 3 and byte 23 holding 1 show the Registration clutch "executing" text.
    switch (b71[byte]) {
      case 1:
        text = texts.executing;
        break;
      case 2:
      case 4:
        text = texts.illegal;
        break;
      case 3:
        text = texts.completed;
        break;
      default:
        break;
    }
  }
  // When no byte reports, no message is shown.
  if (text != nullptr) ::MessageBoxW(m_hWnd, text, LoadText(IDS_INFORMATION), MB_OK);
}
