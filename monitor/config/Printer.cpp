/*
 * Shows and edits the device's PCL defaults, which sit in one device block of the record. Load
 * reads the block's bytes into values held to the page's ranges, and Fill puts them into the lists
 * and the four edits. HasChanged compares the fields with a fresh snapshot of the device record,
 * and CheckInput refuses a point size that is off the quarter-point grid. SetOptions sends each
 * option and writes the same value back into the record's block. The spin and kill-focus handlers
 * keep the edits within their ranges while the user types.
 */
#include "Printer.h"

#include "resource.h"

#include <win/commctrl.h>
#include <win/text.h>

#include <algorithm>
#include <cmath>

namespace {

// Index of the device block that holds every byte this page reads and writes.
constexpr int kBlock = 10;
// Byte offsets within that block. Font number and pitch are little-endian words, point size and
// symbol set are little-endian double words, and the rest are single bytes.
constexpr int kOrientationByte = 5, kFontNumberByte = 6, kPointSizeByte = 8, kSymbolSetByte = 12;
constexpr int kPitchByte = 16, kFormLinesByte = 18, kCourierByte = 19, kWideA4Byte = 20, kCrToLfByte = 21;

constexpr int kFormLinesLow = 5, kFormLinesHigh = 128;
constexpr int kFontNumberLow = 0, kFontNumberHigh = 89;
// The page shows point size in hundredths of a point, but the device keeps it in quarter points:
// 400 is 4.00 points and 99975 is 999.75 points.
constexpr int kPointSizeLow = 400, kPointSizeHigh = 99975;  // hundredths
constexpr int kPitchLow = 44, kPitchHigh = 9999;            // hundredths
constexpr int kQuarter = 25;                                // hundredths in a quarter point
constexpr int kListedSymbolSets = 39;                       // 39 to 41 are sets the list does not offer
constexpr int kLastSymbolSet = 41;

// The code treats an entry's index as the set's device value, both when it selects an entry and
// when it sends one.
constexpr const wchar_t* kSymbolSets[kListedSymbolSets] = {
    L"Roman-8", L"Roman-9", L"ISO L1",  L"ISO L2", L"ISO L5",  L"PC-8",    L"PC-8 D/N", L"PC-850",
    L"PC-852",  L"PC-858",  L"PC-8 TK", L"Win L1", L"Win L2",  L"Win L5",  L"Desktop",  L"PS Text",
    L"VN Intl", L"VN US",   L"MS Publ", L"Math-8", L"PS Math", L"VN Math", L"Pi Font",  L"Legal",
    L"ISO4",    L"ISO6",    L"ISO11",   L"ISO15",  L"ISO17",   L"ISO21",   L"ISO60",    L"ISO69",
    L"Win 3.0", L"MC Text", L"ISO L6",  L"ISO L9", L"PC-775",  L"PC-1004", L"Win Balt"};

// A list, the device byte it shows and the option it sends: the option's
// value is the selected index plus `base`.
struct ListSetting {
  int list;
  std::int32_t item;
  int base;
};
// Only Courier has a base of 1: its device values 1 and 2 sit at list entries 0 and 1.
constexpr ListSetting kOrientation{IDC_PRN_ORIENTATION, 0x10066, 0};
constexpr ListSetting kSymbolSet{IDC_PRN_SYMBOL_SET, 0x1006B, 0};
constexpr ListSetting kCourier{IDC_PRN_COURIER, 0x1006C, 1};
constexpr ListSetting kWideA4{IDC_PRN_WIDE_A4, 0x1006D, 0};
constexpr ListSetting kCrToLf{IDC_PRN_CR_TO_LF, 0x1006E, 0};
// Options for the four edits, which are always sent, unlike the lists, which are sent only with a
// selection.
constexpr std::int32_t kFormLinesItem = 0x10067, kFontNumberItem = 0x10068, kPointSizeItem = 0x10069,
                       kPitchItem = 0x1006A;

// The decimal entries in device units: hundredths of the typed number.
int Hundredths(double value) { return static_cast<int>(std::trunc((value + 0.001) * 100)); }

// Little-endian reads: bytes 0x34 then 0x12 at `at` give 0x1234, and Dword joins two such words,
// low word first.
unsigned Word(const BYTE* b, int at) { return b[at] | (b[at + 1] << 8); }
unsigned Dword(const BYTE* b, int at) { return Word(b, at) | (Word(b, at + 2) << 16); }
// Writes in the same little-endian order that Word and Dword read.
void PutWord(BYTE* b, int at, unsigned v) { b[at] = static_cast<BYTE>(v), b[at + 1] = static_cast<BYTE>(v >> 8); }
void PutDword(BYTE* b, int at, unsigned v) { PutWord(b, at, v), PutWord(b, at + 2, v >> 16); }

// The device's values, held to what the page can show (a list entry of -1: none).
struct DeviceValues {
  // Point size and pitch are in hundredths; the list fields are entry indices, except courier,
  // which keeps the device value 0 to 2.
  int orientation, formLines, fontNumber, pointSize /* hundredths */, pitch /* hundredths */, symbolSet, courier,
      wideA4, crToLf;
};

// A list's entry for a device byte; -1 (no selection) for a byte it has no entry for.
int OffOn(BYTE value) { return value <= 1 ? value : -1; }

// Holds each value to what its field or list can show. Point size is widened to long long before
// the multiply so a huge double word cannot overflow: 48 quarters gives 48 * 25 = 1200 hundredths,
// shown as 12.00. The symbol set is read as a signed 32-bit value, so a negative set, like one
// above 41, becomes -1. A Courier byte other than 1 or 2 becomes 0.
DeviceValues Load(const BYTE* b) {
  const int symbolSet = static_cast<int>(static_cast<std::int32_t>(Dword(b, kSymbolSetByte)));
  return {OffOn(b[kOrientationByte]),
          std::clamp<int>(b[kFormLinesByte], kFormLinesLow, kFormLinesHigh),
          std::clamp<int>(static_cast<int>(Word(b, kFontNumberByte)), kFontNumberLow, kFontNumberHigh),
          static_cast<int>(std::clamp<long long>(static_cast<long long>(Dword(b, kPointSizeByte)) * kQuarter,
                                                 kPointSizeLow, kPointSizeHigh)),
          std::clamp<int>(static_cast<int>(Word(b, kPitchByte)), kPitchLow, kPitchHigh),
          symbolSet < 0 || symbolSet > kLastSymbolSet ? -1 : symbolSet,
          b[kCourierByte] == 1 || b[kCourierByte] == 2 ? b[kCourierByte] : 0,
          OffOn(b[kWideA4Byte]),
          OffOn(b[kCrToLfByte])};
}

}  // namespace

// The spins step the four edits, and leaving an edit holds it to its range; no handler here reacts
// to a list selection.
BEGIN_MESSAGE_MAP(CPrinter, CConfigPage)
ON_NOTIFY(UDN_DELTAPOS, IDC_PRN_FORM_LINES_SPIN, OnFormLinesSpin)
ON_NOTIFY(UDN_DELTAPOS, IDC_PRN_FONT_NUMBER_SPIN, OnFontNumberSpin)
ON_NOTIFY(UDN_DELTAPOS, IDC_PRN_POINT_SIZE_SPIN, OnPointSizeSpin)
ON_NOTIFY(UDN_DELTAPOS, IDC_PRN_PITCH_SPIN, OnPitchSpin)
ON_EN_KILLFOCUS(IDC_PRN_FORM_LINES, OnFormLinesKillFocus)
ON_EN_KILLFOCUS(IDC_PRN_FONT_NUMBER, OnFontNumberKillFocus)
ON_EN_KILLFOCUS(IDC_PRN_POINT_SIZE, OnPointSizeKillFocus)
ON_EN_KILLFOCUS(IDC_PRN_PITCH, OnPitchKillFocus)
END_MESSAGE_MAP()

CPrinter::CPrinter() : CConfigPage(IDD_PRINTER, {6, 17, WM_DATA_PRINTER, PrinterGroup, &PrinterPageWindow}) {}

// Subclasses the pitch edit with the CPitchEdit member; the other edits are reached only by their
// ids.
void CPrinter::DoDataExchange(CDataExchange* dx) {
  CConfigPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_PRN_PITCH, m_pitch);
}

BOOL CPrinter::OnInitDialog() {
  CConfigPage::OnInitDialog();
  // Each character limit fits the widest text in its range: 128 takes three characters, 89 two,
  // 999.75 six and 99.99 five.
  const std::pair<int, int> limits[] = {
      {IDC_PRN_FORM_LINES, 3}, {IDC_PRN_FONT_NUMBER, 2}, {IDC_PRN_POINT_SIZE, 6}, {IDC_PRN_PITCH, 5}};
  for (auto [edit, chars] : limits) SendDlgItemMessage(edit, EM_LIMITTEXT, static_cast<WPARAM>(chars));
  return TRUE;
}

// The symbol-set list is emptied before its 39 entries are added, so filling the page again does
// not add them twice.
void CPrinter::Fill(const tagTYVData& record) {
  const DeviceValues v = Load(BlockSlot(record, kBlock));
  FillList(IDC_PRN_ORIENTATION, {L"Portrait", L"Landscape"}, v.orientation);
  ShowInteger(IDC_PRN_FORM_LINES, v.formLines);
  ShowInteger(IDC_PRN_FONT_NUMBER, v.fontNumber);
  ShowHundredths(IDC_PRN_POINT_SIZE, v.pointSize);
  ShowHundredths(IDC_PRN_PITCH, v.pitch);
  SendDlgItemMessage(IDC_PRN_SYMBOL_SET, CB_RESETCONTENT);
  for (const wchar_t* entry : kSymbolSets)
    SendDlgItemMessage(IDC_PRN_SYMBOL_SET, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  // A set the list does not offer shows no selection.
  SendDlgItemMessage(IDC_PRN_SYMBOL_SET, CB_SETCURSEL, static_cast<WPARAM>(v.symbolSet));
  // Courier values 1 and 2 become entries 0 and 1; the 0 that Load gives for any other byte
  // becomes -1, which means no selection.
  FillList(IDC_PRN_COURIER, {L"Regular", L"Dark"}, v.courier - 1);
  FillList(IDC_PRN_WIDE_A4, {L"Off", L"On"}, v.wideA4);
  FillList(IDC_PRN_CR_TO_LF, {L"Off", L"On"}, v.crToLf);
}

// Only selection changes in the five lists and text changes in the four edits are watched; any
// other notification or control returns false.
bool CPrinter::IsWatched(UINT code, int controlId) const {
  if (code == CBN_SELCHANGE) {
    return controlId == IDC_PRN_ORIENTATION || controlId == IDC_PRN_SYMBOL_SET || controlId == IDC_PRN_COURIER ||
           controlId == IDC_PRN_WIDE_A4 || controlId == IDC_PRN_CR_TO_LF;
  }
  return code == EN_CHANGE && (controlId == IDC_PRN_FORM_LINES || controlId == IDC_PRN_FONT_NUMBER ||
                               controlId == IDC_PRN_POINT_SIZE || controlId == IDC_PRN_PITCH);
}

// Reads the block from a fresh snapshot and returns true at the first field that differs. Point
// size is compared in quarters: 12.00 typed gives 1200 / 25 = 48, which matches a device value of
// 48. The symbol-set double word is compared as a signed value, as Load reads it.
bool CPrinter::HasChanged() const {
  const tagTYVData record = TYVDataSnapshot();
  const BYTE* b = BlockSlot(record, kBlock);
  // A list without a selection or an empty field counts as the device's value.
  auto listDiffers = [&](const ListSetting& s, long long device) {
    const int selected = Selection(s.list);
    return selected >= 0 && selected + s.base != device;
  };
  auto editDiffers = [&](int edit, long long value, long long device) { return !IsEmpty(edit) && value != device; };
  return listDiffers(kOrientation, b[kOrientationByte]) ||
         editDiffers(IDC_PRN_FORM_LINES, Integer(IDC_PRN_FORM_LINES), b[kFormLinesByte]) ||
         editDiffers(IDC_PRN_FONT_NUMBER, Integer(IDC_PRN_FONT_NUMBER), Word(b, kFontNumberByte)) ||
         editDiffers(IDC_PRN_POINT_SIZE, Hundredths(Decimal(IDC_PRN_POINT_SIZE)) / kQuarter,
                     Dword(b, kPointSizeByte)) ||
         editDiffers(IDC_PRN_PITCH, Hundredths(Decimal(IDC_PRN_PITCH)), Word(b, kPitchByte)) ||
         listDiffers(kSymbolSet, static_cast<std::int32_t>(Dword(b, kSymbolSetByte))) ||
         listDiffers(kCourier, b[kCourierByte]) || listDiffers(kWideA4, b[kWideA4Byte]) ||
         listDiffers(kCrToLf, b[kCrToLfByte]);
}

// Point size must lie on the quarter-point grid. 12.75 gives 1275, a multiple of 25, and passes.
// 12.375 gives 1237, remainder 12, so the field is rewritten as 12.37 and the result of Refuse is
// returned.
bool CPrinter::CheckInput() {
  const int hundredths = static_cast<int>(std::trunc(Decimal(IDC_PRN_POINT_SIZE) * 100));
  if (hundredths % kQuarter == 0) return true;
  ShowHundredths(IDC_PRN_POINT_SIZE, hundredths);
  return Refuse(IDS_POINT_SIZE_GRID, IDC_PRN_POINT_SIZE);
}

// Each value goes both to options and into the record's block, so the record matches what was
// sent.
void CPrinter::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  BYTE* b = BlockSlot(record, kBlock);
  // A list the page could not fill from the device sends nothing; a value
  // confirmed with Enter never left its field, so it is held to its range here.
  auto setList = [&](const ListSetting& s, auto store) {
    const int selected = Selection(s.list);
    if (selected < 0) return;
    options.SetPrinterOption(s.item, selected + s.base);
    store(selected + s.base);
  };
  setList(kOrientation, [&](int v) { b[kOrientationByte] = static_cast<BYTE>(v); });
  // An empty or non-numeric field reads as 0 and is then held to 5.
  const int formLines = std::clamp(Integer(IDC_PRN_FORM_LINES), kFormLinesLow, kFormLinesHigh);
  options.SetPrinterOption(kFormLinesItem, formLines);
  b[kFormLinesByte] = static_cast<BYTE>(formLines);
  const int fontNumber = std::clamp(Integer(IDC_PRN_FONT_NUMBER), kFontNumberLow, kFontNumberHigh);
  options.SetPrinterOption(kFontNumberItem, fontNumber);
  PutWord(b, kFontNumberByte, static_cast<unsigned>(fontNumber));
  // Held in hundredths first, then cut to quarters: 12.35 gives 1235, and 1235 / 25 = 49 quarters,
  // which is 12.25 points.
  const int quarters = std::clamp(Hundredths(Decimal(IDC_PRN_POINT_SIZE)), kPointSizeLow, kPointSizeHigh) / kQuarter;
  options.SetPrinterOption(kPointSizeItem, quarters);
  PutDword(b, kPointSizeByte, static_cast<unsigned>(quarters));
  // Pitch goes out in hundredths: 10.00 is sent as 1000.
  const int pitch = std::clamp(Hundredths(Decimal(IDC_PRN_PITCH)), kPitchLow, kPitchHigh);
  options.SetPrinterOption(kPitchItem, pitch);
  PutWord(b, kPitchByte, static_cast<unsigned>(pitch));
  setList(kSymbolSet, [&](int v) { PutDword(b, kSymbolSetByte, static_cast<unsigned>(v)); });
  setList(kCourier, [&](int v) { b[kCourierByte] = static_cast<BYTE>(v); });
  setList(kWideA4, [&](int v) { b[kWideA4Byte] = static_cast<BYTE>(v); });
  setList(kCrToLf, [&](int v) { b[kCrToLfByte] = static_cast<BYTE>(v); });
}

// _wtoi gives 0 for empty or non-numeric text, and stops at the first non-digit.
int CPrinter::Integer(int edit) const {
  CString text;
  GetDlgItemText(edit, text);
  return _wtoi(text.GetString());
}

// _wtof likewise gives 0.0 for empty or non-numeric text.
double CPrinter::Decimal(int edit) const {
  CString text;
  GetDlgItemText(edit, text);
  return _wtof(text.GetString());
}

bool CPrinter::IsEmpty(int edit) const { return GetDlgItem(edit)->GetWindowTextLength() == 0; }

void CPrinter::ShowInteger(int edit, int value) {
  CString text;
  text.Format(L"%d", value);
  SetDlgItemText(edit, text);
}

// Two decimals from hundredths: 1235 shows as 12.35.
void CPrinter::ShowHundredths(int edit, int hundredths) {
  CString text;
  text.Format(L"%.2f", hundredths / 100.0);
  SetDlgItemText(edit, text);
}

void CPrinter::HoldIntegerField(int edit, int low, int high) {
  const int value = Integer(edit);
  const int held = std::clamp(value, low, high);
  ShowInteger(edit, held);
  // Even an in-range value is rewritten, so text such as 012 becomes 12.
  if (held != value) GetDlgItem(edit)->SetFocus();
}

// The new value is the field's value minus iDelta, held to 5 to 128; a *result of 0 lets the
// up-down control go on with its change.
void CPrinter::OnFormLinesSpin(NMHDR* header, LRESULT* result) {
  const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
  ShowInteger(IDC_PRN_FORM_LINES, std::clamp(Integer(IDC_PRN_FORM_LINES) - delta, kFormLinesLow, kFormLinesHigh));
  *result = 0;
}

void CPrinter::OnFontNumberSpin(NMHDR* header, LRESULT* result) {
  const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
  ShowInteger(IDC_PRN_FONT_NUMBER, std::clamp(Integer(IDC_PRN_FONT_NUMBER) - delta, kFontNumberLow, kFontNumberHigh));
  *result = 0;
}

void CPrinter::OnPointSizeSpin(NMHDR* header, LRESULT* result) {
  // A size off the quarter-point grid keeps its offset: 12.10 steps to 12.35.
  const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
  const int hundredths = static_cast<int>(std::trunc(Decimal(IDC_PRN_POINT_SIZE) * 100)) - kQuarter * delta;
  // Held after the step: 4.00 with a delta of 1 gives 375, which is held back to 4.00.
  ShowHundredths(IDC_PRN_POINT_SIZE, std::clamp(hundredths, kPointSizeLow, kPointSizeHigh));
  *result = 0;
}

void CPrinter::OnPitchSpin(NMHDR* header, LRESULT* result) {
  const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
  // Adding 0.1 before the cut absorbs the error of parsing two decimals, so 10.01 reads as 1001.
  // Each step moves the pitch by one hundredth.
  const int hundredths = static_cast<int>(std::trunc(Decimal(IDC_PRN_PITCH) * 100 + 0.1)) - delta;
  ShowHundredths(IDC_PRN_PITCH, std::clamp(hundredths, kPitchLow, kPitchHigh));
  *result = 0;
}

void CPrinter::OnFormLinesKillFocus() { HoldIntegerField(IDC_PRN_FORM_LINES, kFormLinesLow, kFormLinesHigh); }

void CPrinter::OnFontNumberKillFocus() { HoldIntegerField(IDC_PRN_FONT_NUMBER, kFontNumberLow, kFontNumberHigh); }

void CPrinter::OnPointSizeKillFocus() {
  // Within the range the text stays as typed.
  const int hundredths = Hundredths(Decimal(IDC_PRN_POINT_SIZE));
  const int held = std::clamp(hundredths, kPointSizeLow, kPointSizeHigh);
  if (held == hundredths) return;
  ShowHundredths(IDC_PRN_POINT_SIZE, held);
  // Out of range, the held value is shown and the focus goes back to the field.
  GetDlgItem(IDC_PRN_POINT_SIZE)->SetFocus();
}

// Unlike point size, pitch is always rewritten with two decimals, so 10 becomes 10.00; the focus
// goes back only when the value was held.
void CPrinter::OnPitchKillFocus() {
  const int hundredths = Hundredths(Decimal(IDC_PRN_PITCH));
  const int held = std::clamp(hundredths, kPitchLow, kPitchHigh);
  ShowHundredths(IDC_PRN_PITCH, held);
  if (held != hundredths) GetDlgItem(IDC_PRN_PITCH)->SetFocus();
}
