/*
 * Shows and edits the device's system settings, held in two device blocks of the record and in the
 * status block, plus a portal address kept in the program's settings file. PrepareActivation reads
 * the status block to show or hide the print controls, moving the others with LayOut, and to
 * enable the toner-end list. Fill loads the lists and edits, and m_filling marks the load so
 * IsWatched ignores it. SetOptions sends each value and writes it back into the record. The
 * comment it sends stays pending until OnApply succeeds, and SaveOwnSettings writes the portal
 * address only when it changed.
 */
#include "System.h"

#include <PageText.h>
#include "resource.h"

#include <AccessCode.h>
#include <AccessCodeDialogs.h>
#include <AppSettings.h>
#include <MonitorGlobals.h>
#include <ResourceText.h>
#include <SaveFailure.h>
#include <TYVGDIPCL.h>

#include <win/commctrl.h>
#include <win/text.h>

#include <algorithm>
#include <array>
#include <span>

namespace {

// Indices of the two device blocks. The byte offsets down to kCopiesByte belong to block 1, and
// density, comment and low humidity belong to block 45.
constexpr int kBlock1 = 1, kBlock45 = 45;
constexpr int kSleepModeByte = 8, kAutoContinueByte = 48, kSubPaperByte = 49, kBlankPagesByte = 50;
constexpr int kEnergySaver1Byte = 51, kEnergySaver2Byte = 52, kTimerByte = 53, kLanguageByte = 56;
constexpr int kAccessCodeByte = 57, kTwoSidedByte = 58, kErrorPageByte = 59, kCopiesByte = 60;
constexpr int kDensityByte = 5, kCommentFrom = 6, kCommentTo = 37, kLowHumidityByte = 38;
constexpr int kTonerEndByte = 53, kTonerEndOfferedByte = 54;  // of the status block
// On the device the comment takes 32 bytes, bytes 6 to 37 of block 45; the portal address is
// limited to 32 characters.
constexpr int kCommentBytes = 32, kPortalChars = 32;
// Three characters hold 999, the most copies allowed.
constexpr int kCopiesLow = 1, kCopiesHigh = 999, kCopiesChars = 3;
constexpr int kTimerLow = 1, kDensityLow = -3, kDensityHigh = 3;
constexpr int kTimerEntry = 2;   // energy saver mode 2 "after the timer"
constexpr BYTE kEurope = 2;      // the destination with the 20-minute timer
constexpr BYTE kJapan = 0;       // the destination that shows the portal address
constexpr int kCommentMode = 4;  // printable characters from space to the tilde

constexpr std::int32_t kCommentItem = 0x1001D, kAutoContinueItem = 0x1001E, kCopiesItem = 0x1001F,
                       kSubPaperItem = 0x10020, kTwoSidedItem = 0x10021, kBlankPagesItem = 0x10023,
                       kEnergySaver1Item = 0x10024, kEnergySaver2Item = 0x10025, kTimerItem = 0x10026,
                       kErrorPageItem = 0x10029, kLanguageItem = 0x1002A, kLowHumidityItem = 0x1002D,
                       kDensityItem = 0x1002C, kAccessCodeItem = 0x1002B, kTonerEndItem = 0x1002E;

// Listed in the device's language numbering from 1: entry i is language i + 1, so Kazakh, the last
// entry, is 22.
constexpr const wchar_t* kLanguages[] = {
    L"English",       L"French",     L"German",  L"Italian",   L"Spanish",   L"Dutch",   L"Danish",   L"Swedish",
    L"Norwegian",     L"Portuguese", L"Polish",  L"Czech",     L"Hungarian", L"Finnish", L"Japanese", L"Simpl. Chinese",
    L"Trad. Chinese", L"Russian",    L"Turkish", L"Brazilian", L"Arabic",    L"Kazakh"};
constexpr int kKazakh = 22;

using Entries = std::span<const wchar_t* const>;

constexpr const wchar_t* kWithOff240[] = {L"Off", L"30 seconds", L"1-240 minutes"};
constexpr const wchar_t* kWithOff20[] = {L"Off", L"30 seconds", L"1-20 minutes"};
constexpr const wchar_t* kFrom30s20[] = {L"30 seconds", L"1-20 minutes"};
constexpr const wchar_t* kFrom30s60[] = {L"30 seconds", L"1-60 minutes"};
constexpr const wchar_t* kFrom30s120[] = {L"30 seconds", L"1-120 minutes"};

// Energy saver mode 2 by the sleep-mode setting: the entries, whether the
// list starts at "30 seconds" (its index is then the value - 1), the range.
struct SleepModeRow {
  Entries entries;
  bool withoutOff;
  int limit;
};
// Europe with sleep mode 0 gets Off, 30 seconds and 1-20 minutes, with a limit of 20. Other sleep
// modes 0 and 1 get the 240-minute list. Modes 2, 3 and any higher value get lists without Off,
// with limits of 20, 60 and 120. With sleep mode 3, device value 2 sits at entry 1.
SleepModeRow SleepModeRowOf(BYTE sleepMode, BYTE destination) {
  if (sleepMode == 0 && destination == kEurope) return {kWithOff20, false, 20};
  if (sleepMode <= 1) return {kWithOff240, false, 240};
  if (sleepMode == 2) return {kFrom30s20, true, 20};
  if (sleepMode == 3) return {kFrom30s60, true, 60};
  return {kFrom30s120, true, 120};
}

// The controls the printer language moves, and their places (pixels) without
// and with the print controls; no place covers another control's (alone,
// the energy saver labels end before the humidity and density column).
struct Place {
  int id;
  RECT alone, beside;  // left, top, width, height
};
// A place whose width is 0 is skipped by LayOut; that is the case for both error-page controls
// without the print controls, which hides them.
constexpr Place kPlaces[] = {
    {IDC_SYS_ENERGY_SAVER1_LABEL, {25, 35, 170, 15}, {225, 35, 180, 15}},
    {IDC_SYS_ENERGY_SAVER1, {25, 55, 100, 120}, {225, 55, 100, 120}},
    {IDC_SYS_ENERGY_SAVER2_LABEL, {25, 80, 170, 15}, {225, 80, 180, 15}},
    {IDC_SYS_ENERGY_SAVER2, {25, 100, 100, 120}, {225, 100, 100, 120}},
    {IDC_SYS_TIMER_LABEL, {25, 130, 186, 40}, {225, 130, 186, 40}},
    {IDC_SYS_TIMER, {25, 172, 85, 20}, {225, 172, 85, 20}},
    {IDC_SYS_TIMER_SPIN, {110, 172, 15, 20}, {310, 172, 15, 20}},
    {IDC_SYS_COMMENT_LABEL, {25, 195, 240, 30}, {225, 195, 240, 30}},
    {IDC_SYS_COMMENT, {25, 230, 180, 20}, {225, 230, 180, 20}},
    {IDC_SYS_LOW_HUMIDITY_LABEL, {200, 35, 180, 15}, {420, 35, 180, 15}},
    {IDC_SYS_LOW_HUMIDITY, {200, 55, 100, 120}, {420, 55, 100, 120}},
    {IDC_SYS_DENSITY_LABEL, {200, 80, 200, 15}, {420, 80, 200, 15}},
    {IDC_SYS_DENSITY, {200, 100, 85, 20}, {420, 100, 85, 20}},
    {IDC_SYS_DENSITY_SPIN, {285, 100, 15, 20}, {505, 100, 15, 20}},
    {IDC_SYS_ERROR_PAGE_LABEL, {}, {420, 125, 180, 15}},
    {IDC_SYS_ERROR_PAGE, {}, {420, 145, 100, 120}},
};
// Shown only while the device takes a printer language.
constexpr int kPrintControls[] = {IDC_SYS_AUTO_CONTINUE,   IDC_SYS_SUB_PAPER,           IDC_SYS_TWO_SIDED,
                                  IDC_SYS_BLANK_PAGES,     IDC_SYS_ERROR_PAGE,          IDC_SYS_COPIES,
                                  IDC_SYS_COPIES_SPIN,     IDC_SYS_AUTO_CONTINUE_LABEL, IDC_SYS_COPIES_LABEL,
                                  IDC_SYS_SUB_PAPER_LABEL, IDC_SYS_TWO_SIDED_LABEL,     IDC_SYS_BLANK_PAGES_LABEL,
                                  IDC_SYS_ERROR_PAGE_LABEL};

// An off/on-style list: its device byte and the option.
struct ListSetting {
  int list;
  int block, byte;
  std::int32_t item;
};
// For each list, the selected index is both the byte's value and the option's value; the entries
// span block 1, block 45 and the status block.
constexpr ListSetting kLists[] = {
    {IDC_SYS_AUTO_CONTINUE, kBlock1, kAutoContinueByte, kAutoContinueItem},
    {IDC_SYS_SUB_PAPER, kBlock1, kSubPaperByte, kSubPaperItem},
    {IDC_SYS_TWO_SIDED, kBlock1, kTwoSidedByte, kTwoSidedItem},
    {IDC_SYS_BLANK_PAGES, kBlock1, kBlankPagesByte, kBlankPagesItem},
    {IDC_SYS_ENERGY_SAVER1, kBlock1, kEnergySaver1Byte, kEnergySaver1Item},
    {IDC_SYS_ERROR_PAGE, kBlock1, kErrorPageByte, kErrorPageItem},
    {IDC_SYS_LOW_HUMIDITY, kBlock45, kLowHumidityByte, kLowHumidityItem},
    {IDC_SYS_ACCESS_CODE, kBlock1, kAccessCodeByte, kAccessCodeItem},
    {IDC_SYS_TONER_END, kStatusBlock, kTonerEndByte, kTonerEndItem},
};

constexpr const wchar_t* kOffOn[] = {L"Off", L"On"};
constexpr const wchar_t* kTwoSided[] = {L"Off", L"Short Edge Bind", L"Long Edge Bind"};
constexpr const wchar_t* kBlankPages[] = {L"Do not Print", L"Print"};
constexpr const wchar_t* kAccessCode[] = {L"Do not Use", L"Use"};
constexpr const wchar_t* kTonerEnd[] = {L"Continue Printing", L"Stop Printing"};

// Entry texts for the lists in kLists; any list not named here gets Off and On.
Entries EntriesOf(int list) {
  switch (list) {
    case IDC_SYS_TWO_SIDED:
      return kTwoSided;
    case IDC_SYS_BLANK_PAGES:
      return kBlankPages;
    case IDC_SYS_ACCESS_CODE:
      return kAccessCode;
    case IDC_SYS_TONER_END:
      return kTonerEnd;
    default:
      return kOffOn;
  }
}

// The settings file that the portal address is read from and written to.
CString SettingsPath() { return SettingsFileOf(ProgramPathStem); }

// The comment as the device keeps it: at most 32 bytes of ANSI text, cut
// between characters.
std::string DeviceComment(CString text) {
  std::string ansi = AnsiText(text);
  // Removes one character at a time from the end and encodes again, since one character can take
  // more than one ANSI byte.
  while (ansi.size() > static_cast<std::size_t>(kCommentBytes)) {
    text = text.Left(text.GetLength() - 1);
    ansi = AnsiText(text);
  }
  return ansi;
}

// The last good text of each digits-only edit, kept across openings.
CString LastGoodCopies, LastGoodTimer;

// Keeps an edit to digits: a text with anything else goes back to its last
// good text. True when the text was kept.
bool KeepDigits(CWnd& page, int edit, CString& lastGood) {
  CString text;
  page.GetDlgItemText(edit, text);
  const bool digitsOnly = std::all_of(text.GetString(), text.GetString() + text.GetLength(),
                                      [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  // An empty text counts as digits only and is kept.
  if (!digitsOnly) {
    page.SetDlgItemText(edit, lastGood);
    return false;
  }
  lastGood = text;
  return true;
}

}  // namespace

// An energy saver 2 change switches the timer on or off, the copies and timer edits keep to
// digits, and the spins step copies, timer and density.
BEGIN_MESSAGE_MAP(CSystem, CConfigPage)
ON_BN_CLICKED(IDC_SYS_RESTORE_DEFAULTS, OnRestoreDefaults)
ON_BN_CLICKED(IDC_SYS_CHANGE_ACCESS_CODE, OnChangeAccessCode)
ON_CBN_SELCHANGE(IDC_SYS_ACCESS_CODE, OnAccessCodeChange)
ON_CBN_SELCHANGE(IDC_SYS_ENERGY_SAVER2, OnEnergySaver2Change)
ON_EN_CHANGE(IDC_SYS_COPIES, OnCopiesChange)
ON_EN_KILLFOCUS(IDC_SYS_COPIES, OnCopiesKillFocus)
ON_NOTIFY(UDN_DELTAPOS, IDC_SYS_COPIES_SPIN, OnCopiesSpin)
ON_EN_CHANGE(IDC_SYS_TIMER, OnTimerChange)
ON_NOTIFY(UDN_DELTAPOS, IDC_SYS_TIMER_SPIN, OnTimerSpin)
ON_NOTIFY(UDN_DELTAPOS, IDC_SYS_DENSITY_SPIN, OnDensitySpin)
END_MESSAGE_MAP()

CSystem::CSystem() : CConfigPage(IDD_SYSTEM, {3, 13, WM_DATA_SYSTEMPAGE, SystemGroup, &SystemPageWindow}) {}

void CSystem::DoDataExchange(CDataExchange* dx) {
  CConfigPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_SYS_COMMENT, m_comment);
  DDX_Control(dx, IDC_SYS_DENSITY, m_density);
  // Only what the user can reach is checked: a hidden copies field or a
  // greyed timer holds what the device gave and Apply holds to the range.
  auto reachable = [&](int id) {
    CWnd* control = GetDlgItem(id);
    // When loading, every control takes part; only a save skips a control that is hidden or
    // disabled.
    return !dx->m_bSaveAndValidate || (control->IsWindowVisible() && control->IsWindowEnabled());
  };
  if (reachable(IDC_SYS_COPIES)) {
    DDX_Text(dx, IDC_SYS_COPIES, m_copies);
    // DDV_MinMaxInt fails the save with its message for a copy count outside 1 to 999.
    DDV_MinMaxInt(dx, m_copies, kCopiesLow, kCopiesHigh);
  }
  if (reachable(IDC_SYS_TIMER)) DDX_Text(dx, IDC_SYS_TIMER, m_timer);
  DDX_Text(dx, IDC_SYS_DENSITY, m_densityValue);
  DDX_Text(dx, IDC_SYS_COMMENT, m_commentText);
  // DDV_MaxChars counts characters; the 32-byte device limit is kept by DeviceComment when the
  // comment is sent.
  DDV_MaxChars(dx, m_commentText, kCommentBytes);
  if (reachable(IDC_SYS_PORTAL)) {
    DDX_Text(dx, IDC_SYS_PORTAL, m_portalText);
    DDV_MaxChars(dx, m_portalText, kPortalChars);
  }
}

// The copies field takes three characters, and the portal address and its label show only when
// BrandCode is the Japan destination.
BOOL CSystem::OnInitDialog() {
  CConfigPage::OnInitDialog();
  SendDlgItemMessage(IDC_SYS_COPIES, EM_LIMITTEXT, kCopiesChars);
  const int show = BrandCode == kJapan ? SW_SHOW : SW_HIDE;
  GetDlgItem(IDC_SYS_PORTAL_LABEL)->ShowWindow(show);
  GetDlgItem(IDC_SYS_PORTAL)->ShowWindow(show);
  return TRUE;
}

// Copies the status block, lays the page out by its PDL menu byte, and enables the toner-end list
// only when the status block offers it.
void CSystem::PrepareActivation() {
  CConfigPage::PrepareActivation();
  m_comment.m_nMode = kCommentMode;
  BYTE status[kDeviceBlockSize] = {};
  CopyBlockSlot(kStatusBlock, status);
  LayOut(status[kStatusPdlMenuByte] != 0);
  GetDlgItem(IDC_SYS_TONER_END)->EnableWindow(status[kTonerEndOfferedByte] != 0);
}

// Shows or hides the print controls, then moves the other controls to their places beside those
// controls or without them.
void CSystem::LayOut(bool printControls) {
  for (int id : kPrintControls) GetDlgItem(id)->ShowWindow(printControls ? SW_SHOW : SW_HIDE);
  for (const Place& place : kPlaces) {
    const RECT& r = printControls ? place.beside : place.alone;
    if (r.right == 0) continue;  // hidden with the print controls
    GetDlgItem(place.id)->MoveWindow(r.left, r.top, r.right, r.bottom);
  }
  // After the controls are hidden, the whole page is invalidated so it is repainted.
  if (!printControls) Invalidate();
}

void CSystem::Fill(const tagTYVData& record) {
  // Stays set for the whole fill, so loading the comment and portal texts counts as no change.
  m_filling = true;
  const BYTE* b1 = BlockSlot(record, kBlock1);
  const BYTE* b45 = BlockSlot(record, kBlock45);
  m_sleepMode = b1[kSleepModeByte];
  m_destination = BrandCode;

  // A device byte the list has no entry for shows no selection.
  for (const ListSetting& s : kLists) FillList(s.list, EntriesOf(s.list), BlockSlot(record, s.block)[s.byte]);

  const SleepModeRow row = SleepModeRowOf(m_sleepMode, m_destination);
  // A byte above 2 gives no selection. In a list without Off the index is the value minus 1, so
  // value 2 sits at entry 1 and value 0 gets no selection.
  const int energySaver2 = b1[kEnergySaver2Byte] <= 2 ? b1[kEnergySaver2Byte] : -1;
  FillList(IDC_SYS_ENERGY_SAVER2, row.entries, row.withoutOff && energySaver2 >= 0 ? energySaver2 - 1 : energySaver2);
  CString range;
  range.Format(L"Energy Saver Mode 2 Timer:\n(1-%d minutes)", row.limit);
  SetDlgItemText(IDC_SYS_TIMER_LABEL, range);

  SendDlgItemMessage(IDC_SYS_LANGUAGE, CB_RESETCONTENT);
  // Kazakh is offered on every model except models 6 to 8.
  const bool kazakh = record.ModelIndex < 6 || record.ModelIndex > 8;
  // Each entry's item data holds its language number, so the selection is found and sent by
  // number, not by index.
  for (int number = 1; number <= kKazakh; ++number) {
    if (number == kKazakh && !kazakh) continue;
    const LRESULT at =
        SendDlgItemMessage(IDC_SYS_LANGUAGE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kLanguages[number - 1]));
    SendDlgItemMessage(IDC_SYS_LANGUAGE, CB_SETITEMDATA, static_cast<WPARAM>(at), number);
  }
  const int language = b1[kLanguageByte];
  const int count = static_cast<int>(SendDlgItemMessage(IDC_SYS_LANGUAGE, CB_GETCOUNT));
  int languageEntry = -1;
  // A number that no entry carries, such as 22 on a model without Kazakh, leaves -1 and no
  // selection.
  for (int i = 0; i < count; ++i)
    if (SendDlgItemMessage(IDC_SYS_LANGUAGE, CB_GETITEMDATA, static_cast<WPARAM>(i)) == language) languageEntry = i;
  SendDlgItemMessage(IDC_SYS_LANGUAGE, CB_SETCURSEL, static_cast<WPARAM>(languageEntry));

  // Copies is a little-endian word at bytes 60 and 61 of block 1.
  ShowInteger(IDC_SYS_COPIES, static_cast<int>(BlockWord(BlockBytes(b1, kDeviceBlockSize), kCopiesByte)));
  // Density is a signed byte: 0xFD shows as -3.
  ShowInteger(IDC_SYS_DENSITY, static_cast<signed char>(b45[kDensityByte]));
  // The timer shows no more than the row's limit: 150 with a limit of 60 shows 60.
  ShowInteger(IDC_SYS_TIMER, std::min<int>(b1[kTimerByte], row.limit));
  // The timer can be used only when energy saver 2 holds 2, the timer entry.
  EnableTimer(energySaver2 == kTimerEntry);

  m_loadedComment = BlockText(BlockBytes(b45, kDeviceBlockSize), kCommentFrom, kCommentTo);
  m_commentText = m_loadedComment;
  SetDlgItemText(IDC_SYS_COMMENT, m_loadedComment);
  // The portal address comes from the settings file, not from the device.
  m_loadedPortal = ReadPortalAddress(SettingsPath());
  m_portalText = m_loadedPortal;
  SetDlgItemText(IDC_SYS_PORTAL, m_loadedPortal);
  // Keeps the device's access-code byte (0 or 1, otherwise -1) for OnAccessCodeChange; Change
  // Access Code is enabled only when it is 1.
  m_deviceProtection = b1[kAccessCodeByte] <= 1 ? b1[kAccessCodeByte] : -1;
  GetDlgItem(IDC_SYS_CHANGE_ACCESS_CODE)->EnableWindow(m_deviceProtection == 1);
  m_filling = false;
}

// Lists of the print controls count only while shown, the toner-end list only while enabled, and
// the other named lists always. Copies, timer and density count only when the typed number differs
// from the device's in a fresh snapshot, and copies only while shown.
bool CSystem::IsWatched(UINT code, int controlId) const {
  const tagTYVData record = TYVDataSnapshot();
  const BYTE* b1 = BlockSlot(record, kBlock1);
  const BYTE* b45 = BlockSlot(record, kBlock45);
  auto visible = [&] { return GetDlgItem(controlId)->IsWindowVisible() != FALSE; };
  if (code == CBN_SELCHANGE) {
    switch (controlId) {
      case IDC_SYS_AUTO_CONTINUE:
      case IDC_SYS_SUB_PAPER:
      case IDC_SYS_TWO_SIDED:
      case IDC_SYS_BLANK_PAGES:
      case IDC_SYS_ERROR_PAGE:
        return visible();
      case IDC_SYS_ENERGY_SAVER1:
      case IDC_SYS_ENERGY_SAVER2:
      case IDC_SYS_ACCESS_CODE:
      case IDC_SYS_LANGUAGE:
      case IDC_SYS_LOW_HUMIDITY:
        return true;
      case IDC_SYS_TONER_END:
        return GetDlgItem(controlId)->IsWindowEnabled() != FALSE;
      default:
        return false;
    }
  }
  if (code != EN_CHANGE) return false;
  switch (controlId) {
    case IDC_SYS_COPIES:
      return visible() &&
             Integer(controlId) != static_cast<int>(BlockWord(BlockBytes(b1, kDeviceBlockSize), kCopiesByte));
    case IDC_SYS_TIMER:
      return Integer(controlId) != b1[kTimerByte];
    case IDC_SYS_DENSITY:
      return Integer(controlId) != static_cast<signed char>(b45[kDensityByte]);
    case IDC_SYS_COMMENT:
    case IDC_SYS_PORTAL:
      return !m_filling;  // loading these texts is no change
    default:
      return false;
  }
}

// Only after a successful apply does the sent comment become the loaded one, so the next
// SetOptions sends the comment only if it changes again; the pending text is dropped either way.
BOOL CSystem::OnApply() {
  const BOOL applied = CConfigPage::OnApply();
  if (applied && m_commentSent) m_loadedComment = *m_commentSent;
  m_commentSent.reset();
  return applied;
}

// Writes the portal address only when it differs from the loaded one. On failure it reports the
// last error and returns false, leaving m_loadedPortal as it was.
bool CSystem::SaveOwnSettings() {
  CString portal;
  GetDlgItemText(IDC_SYS_PORTAL, portal);
  if (portal == m_loadedPortal) return true;
  if (!WritePortalAddress(SettingsPath(), portal)) {
    ReportFailedSave(m_hWnd, L"the portal address", GetLastError());
    return false;
  }
  m_loadedPortal = portal;
  return true;
}

// Every value goes both to options and into the record's blocks, except the comment. The comment
// is sent only when it differs from the loaded one and is held in m_commentSent until OnApply.
void CSystem::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  BYTE* b1 = BlockSlot(record, kBlock1);
  BYTE* b45 = BlockSlot(record, kBlock45);
  // Entries confirmed with Enter never left their fields: held to the ranges here.
  const int copies = std::clamp(Integer(IDC_SYS_COPIES), kCopiesLow, kCopiesHigh);
  const int timer = std::clamp(Integer(IDC_SYS_TIMER), kTimerLow, TimerLimit());
  const int density = std::clamp(Integer(IDC_SYS_DENSITY), kDensityLow, kDensityHigh);
  // The held values are shown back, so the fields match what is sent.
  ShowInteger(IDC_SYS_COPIES, copies);
  ShowInteger(IDC_SYS_TIMER, timer);
  ShowInteger(IDC_SYS_DENSITY, density);
  CString comment;
  GetDlgItemText(IDC_SYS_COMMENT, comment);
  if (comment != m_loadedComment) {
    SetTextOption(options, &CPJLSetOptions::SetSystemOption, kCommentItem, DeviceComment(comment));
    m_commentSent = comment;
  }
  // A list that shows no selection holds nothing the device gave: nothing of
  // it goes out and nothing is written back.
  for (const ListSetting& s : kLists) {
    const int selected = Selection(s.list);
    if (selected < 0) continue;
    options.SetSystemOption(s.item, selected);
    BlockSlot(record, s.block)[s.byte] = static_cast<BYTE>(selected);
  }
  if (const int selected = Selection(IDC_SYS_ENERGY_SAVER2); selected >= 0) {
    // A list without Off adds 1: entry 1 of a sleep-mode 3 row sends 2.
    const int value = selected + (SleepModeRowOf(m_sleepMode, m_destination).withoutOff ? 1 : 0);
    options.SetSystemOption(kEnergySaver2Item, value);
    b1[kEnergySaver2Byte] = static_cast<BYTE>(value);
  }
  if (const int selected = Selection(IDC_SYS_LANGUAGE); selected >= 0) {
    // Sends the language number from the entry's item data.
    const auto language = static_cast<int>(SendDlgItemMessage(IDC_SYS_LANGUAGE, CB_GETITEMDATA, selected));
    options.SetSystemOption(kLanguageItem, language);
    b1[kLanguageByte] = static_cast<BYTE>(language);
  }
  options.SetSystemOption(kCopiesItem, copies);
  // Little-endian word: 300 copies writes 0x2C, then 0x01.
  b1[kCopiesByte] = static_cast<BYTE>(copies);
  b1[kCopiesByte + 1] = static_cast<BYTE>(copies >> 8);
  options.SetSystemOption(kTimerItem, timer);
  b1[kTimerByte] = static_cast<BYTE>(timer);
  options.SetSystemOption(kDensityItem, density);
  // Density goes in as a two's-complement byte: -3 is written as 0xFD.
  b45[kDensityByte] = static_cast<BYTE>(density);
}

// Asks yes or no first. Only Yes sends INITIALIZE ON, and the sheet closes only when that send
// succeeds.
void CSystem::OnRestoreDefaults() {
  const CString question = LoadText(IDS_RESET_SETTINGS_QUESTION);
  if (::MessageBoxW(m_hWnd, question, LoadText(IDS_INFORMATION), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  if (SendRestartCommand("INITIALIZE", "ON")) CloseSheet();
}

void CSystem::OnChangeAccessCode() {
  CSetAccessCode dialog(nullptr);
  dialog.DoModal();
}

void CSystem::OnAccessCodeChange() {
  const int selected = Selection(IDC_SYS_ACCESS_CODE);
  if (selected < 0) return;
  CWnd* change = GetDlgItem(IDC_SYS_CHANGE_ACCESS_CODE);
  // Choosing Do not Use, or choosing Use while the device is already protected, only sets the
  // Change button, which is enabled for Use.
  if (selected == 0 || m_deviceProtection == 1) {
    change->EnableWindow(selected == 1);
    return;
  }
  // Turning protection on asks for one of the device's codes first.
  CInputAccessCode dialog(nullptr);
  dialog.DoModal();
  // An empty code or a cancel puts the list back to the device's value, with no selection when
  // that is -1, and disables Change.
  if (AccessMode == kAccessEmptyCode || AccessMode == kAccessCancelled) {
    SendDlgItemMessage(IDC_SYS_ACCESS_CODE, CB_SETCURSEL, static_cast<WPARAM>(m_deviceProtection));
    change->EnableWindow(FALSE);
  } else {
    change->EnableWindow(TRUE);
  }
}

// The timer is enabled only when the selected entry means value 2: entry 1 in a list without Off,
// entry 2 in a list with it.
void CSystem::OnEnergySaver2Change() {
  const int selected = Selection(IDC_SYS_ENERGY_SAVER2);
  const int value = selected + (SleepModeRowOf(m_sleepMode, m_destination).withoutOff ? 1 : 0);
  EnableTimer(selected >= 0 && value == kTimerEntry);
}

// m_copies follows the text only while it is digits only; an empty text gives 0.
void CSystem::OnCopiesChange() {
  if (KeepDigits(*this, IDC_SYS_COPIES, LastGoodCopies)) m_copies = Integer(IDC_SYS_COPIES);
}

void CSystem::OnTimerChange() { KeepDigits(*this, IDC_SYS_TIMER, LastGoodTimer); }

// Any value outside 1 to 999, such as the 0 from an empty field, is replaced by 1 rather than held
// to the nearer end.
void CSystem::OnCopiesKillFocus() {
  const int copies = Integer(IDC_SYS_COPIES);
  if (copies < kCopiesLow || copies > kCopiesHigh) ShowInteger(IDC_SYS_COPIES, kCopiesLow);
}

// Shared by the three spins: the field's value minus iDelta, held to the range; a *result of 0
// lets the control go on with its change.
void CSystem::Spin(int edit, NMHDR* header, LRESULT* result, int low, int high) {
  const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
  ShowInteger(edit, std::clamp(Integer(edit) - delta, low, high));
  *result = 0;
}

void CSystem::OnCopiesSpin(NMHDR* header, LRESULT* result) {
  Spin(IDC_SYS_COPIES, header, result, kCopiesLow, kCopiesHigh);
}
void CSystem::OnTimerSpin(NMHDR* header, LRESULT* result) {
  Spin(IDC_SYS_TIMER, header, result, kTimerLow, TimerLimit());
}
void CSystem::OnDensitySpin(NMHDR* header, LRESULT* result) {
  Spin(IDC_SYS_DENSITY, header, result, kDensityLow, kDensityHigh);
}

// The timer's upper bound comes from the same row as energy saver 2: 20, 60, 120 or 240 minutes.
int CSystem::TimerLimit() const { return SleepModeRowOf(m_sleepMode, m_destination).limit; }

void CSystem::EnableTimer(bool enable) {
  for (int id : {IDC_SYS_TIMER, IDC_SYS_TIMER_SPIN, IDC_SYS_TIMER_LABEL}) GetDlgItem(id)->EnableWindow(enable);
}

// _wtoi gives 0 for empty or non-numeric text.
int CSystem::Integer(int edit) const {
  CString text;
  GetDlgItemText(edit, text);
  return _wtoi(text.GetString());
}

void CSystem::ShowInteger(int edit, int value) {
  CString text;
  text.Format(L"%d", value);
  SetDlgItemText(edit, text);
}
