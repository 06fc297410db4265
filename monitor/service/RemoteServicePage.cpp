/*
 * Runs the remote-service actions for a page. A click re-reads the device's locks through the
 * reader and checks the action's lock byte in block 103, plus the installation id for two actions.
 * It then sends the action's keyword and holds a modal wait box until OnDataReady receives the
 * outcome or the time-out. The shared pending-action integer carries the running action from Start
 * to OnDataReady and EndAction, and every path that ends an action resets it to kNoAction. Remote
 * texts are also read here, as byte ranges of device blocks joined in order.
 */
#include "RemoteServicePage.h"

#include <resource.h>

#include <DeviceBlocks.h>
#include <MainTimers.h>
#include <ResourceText.h>

#include <win/kernel.h>
#include <win/user.h>

#include <string>

namespace {

// Values written to RequestID: 52 asks the reader for the action state, 51 for the action's
// result.
constexpr int kActionStateRequest = 52, kActionResultRequest = 51;
constexpr DWORD kActionStateWaitMs = 900;  // the reader's pass re-reads the locks meanwhile
constexpr DWORD kActionStateLookMs = 25;
constexpr DWORD kBeforePollMs = 1000;
// A command code one past the three action codes, used only for the acknowledgement.
constexpr int kAcknowledge = 4;

constexpr int kStateBlock = 103, kInstallationBlock = 93;
constexpr int kInstallationIdByte = 29;
constexpr BYTE kSucceeded = 2;

// One row per action code; the row at index 0 is empty, so kActions[action] needs an action from 1
// to 3.
struct ActionRow {
  const char* keyword;
  int lockByte;    // of block 103: 0 allows the action
  int resultByte;  // of block 103: 1 failed, 2 succeeded
  bool needsInstallationId;
  int acknowledgement;  // REMOTECONFIRM's value
};

// By action code.
constexpr ActionRow kActions[] = {
    {},
    {"COMMUTEST", 59, 62, false, 2},
    {"EXECUTEREFERENCE", 57, 60, true, 0},
    {"EXECUTEREGISTRATION", 58, 61, true, 1},
};

}  // namespace

// Counts the bytes of every used part; for kProxyHostField that is 52 + 52 + 24 = 128.
int RemoteTextField::Width() const {
  int width = 0;
  for (const TextPart& part : parts)
    if (part.block != 0) width += part.last - part.first + 1;
  return width;
}

// A part that ends early is still followed by the next part's text.
CString RemoteText(const tagTYVData& record, const RemoteTextField& field) {
  CString text;
  for (const TextPart& part : field.parts) {
    if (part.block == 0) continue;
    text += BlockText(BlockBytes(BlockSlot(record, part.block), kDeviceBlockSize), part.first, part.last);
  }
  return text;
}

// Commands outside 1 to 4 send nothing and report NotConnected; 1 to 3 send their row's keyword
// with "ON".
SendStatus SendRemoteCommand(int command, int value) {
  if (command == kAcknowledge) return SendOneShotCommand("REMOTECONFIRM", std::to_string(value).c_str());
  if (command < kServiceTestCall || command > kRegister) return SendStatus::NotConnected;
  return SendOneShotCommand(kActions[command].keyword, "ON");
}

CRemoteServicePage::CRemoteServicePage(UINT templateId, const ConfigPageTraits& traits, std::atomic<int>& pendingAction,
                                       CRemoteExecute& waitBox, const RemoteActionTexts& texts)
    : CConfigPage(templateId, traits), m_pendingAction(pendingAction), m_waitBox(waitBox), m_texts(texts) {}

void CRemoteServicePage::OnConfirm() { Start(kConfirm); }
void CRemoteServicePage::OnRegister() { Start(kRegister); }
void CRemoteServicePage::OnServiceTestCall() { Start(kServiceTestCall); }

// The reader's pass must begin within the pause; once begun, it is waited
// for up to the data time-out.
bool CRemoteServicePage::ReadActionState() {
  // The counters are only compared for change, so their starting values do not matter.
  const unsigned begun = ActionStateReadsBegun, done = ActionStateReads;
  RequestID = kActionStateRequest;
  DWORD waited = 0;
  // With no pass begun, the loop stops once 900 ms have passed (36 looks of 25 ms), or sooner if
  // kDataTimeoutMs is smaller; once a pass begins it may run on until kDataTimeoutMs or until the
  // pass completes.
  while (ActionStateReads == done && waited < kDataTimeoutMs &&
         (waited < kActionStateWaitMs || ActionStateReadsBegun != begun)) {
    ::Sleep(kActionStateLookMs);
    waited += kActionStateLookMs;
  }
  // RequestID is restored whether or not a pass completed.
  RequestID = kRequestIdle;
  return ActionStateReads != done;
}

void CRemoteServicePage::Start(RemoteAction action) {
  const bool read = ReadActionState();
  // Set before the checks, so each refusal below has to reset it.
  m_pendingAction = action;
  const ActionRow& row = kActions[action];
  const tagTYVData record = TYVDataSnapshot();
  const BlockBytes state(BlockSlot(record, kStateBlock), kDeviceBlockSize);
  const BYTE* installation = BlockSlot(record, kInstallationBlock);
  // Locks that were not read afresh forbid the action as a set lock does.
  const bool allowed = read && BlockWasRead(state, kStateBlock) && state[row.lockByte] == 0 &&
                       (!row.needsInstallationId || installation[kInstallationIdByte] != 0);
  // Example: Confirm needs block 103 byte 57 to be 0 and block 93 byte 29 to be non-zero; Service
  // Test Call needs only byte 59 to be 0.
  if (!allowed) {
    ::MessageBoxW(m_hWnd, LoadText(m_texts.failedToExecute), LoadText(IDS_INFORMATION), MB_OK);
    m_pendingAction = kNoAction;
    return;
  }
  // An action that never reached the device has no outcome to wait for.
  if (SendRemoteCommand(action, 0) == SendStatus::NotConnected) {
    ::MessageBoxW(m_hWnd, LoadText(IDS_WRONG_COMMUNICATION), LoadText(IDS_INFORMATION), MB_OK | MB_ICONEXCLAMATION);
    m_pendingAction = kNoAction;
    return;
  }
  BeginRemoteWait();
}

// The time-out timer starts before the one-second pause and before RequestID asks for the result,
// so it covers the whole wait; DoModal blocks here until OnDataReady closes the box.
void CRemoteServicePage::BeginRemoteWait() {
  ::SetTimer(MainWindowHandle, IDT_REMOTE_TIMEOUT, kRemoteTimeoutMs, nullptr);
  ::Sleep(kBeforePollMs);
  RequestID = kActionResultRequest;
  BeginWaitCursor();
  ::SetCapture(m_hWnd);
  // Modal over the sheet: no tab, OK or Cancel may end the page's wait.
  m_waitBox.m_pParentWnd = CWnd::FromHandle(::GetAncestor(m_hWnd, GA_ROOT));
  m_waitBox.DoModal();
}

LRESULT CRemoteServicePage::OnDataReady(WPARAM wParam, LPARAM lParam) {
  // Page data with a non-zero lParam is dropped; only wParam 0 with lParam 0 reaches the base
  // page.
  if (wParam == 0) return lParam == 0 ? CConfigPage::OnDataReady(wParam, lParam) : 0;
  const int action = m_pendingAction;
  // Without a running action, or for any other wParam, nothing is done and the action stays
  // pending.
  if (action == kNoAction || (wParam != 1 && wParam != 3)) return 0;
  if (wParam == 1) {
    ::KillTimer(MainWindowHandle, IDT_REMOTE_TIMEOUT);
    m_waitBox.CloseDialog();
    const ActionRow& row = kActions[action];
    BYTE state[kDeviceBlockSize] = {};
    CopyBlockSlot(kStateBlock, state);
    // The result byte must hold exactly 2; 1, 0 or any other value shows the failed text.
    const bool succeeded = state[row.resultByte] == kSucceeded;
    // Rows follow the action codes and columns are indexed by the bool, so texts[2][1] is
    // confirmSucceeded.
    const UINT texts[][2] = {{},
                             {m_texts.testCallFailed, m_texts.testCallSucceeded},
                             {m_texts.confirmFailed, m_texts.confirmSucceeded},
                             {m_texts.registerFailed, m_texts.registerSucceeded}};
    // The acknowledgement goes out only when the box returns IDOK, with the row's value: 2 for a
    // test call, 0 for Confirm, 1 for Register.
    if (::MessageBoxW(m_hWnd, LoadText(texts[action][succeeded]), LoadText(IDS_INFORMATION), MB_OK) == IDOK)
      SendRemoteCommand(kAcknowledge, row.acknowledgement);
  } else {
    m_waitBox.CloseDialog();
    ::MessageBoxW(m_hWnd, LoadText(m_texts.failedToExecute), L"", MB_OK | MB_ICONEXCLAMATION);
  }
  // Both outcomes end here, after the wait box has been closed and the message dismissed.
  EndAction();
  return 0;
}

// Runs the page's hook first, then restores the arrow cursor and releases the capture taken in
// BeginRemoteWait, and only then clears the pending action.
void CRemoteServicePage::EndAction() {
  AfterAction();
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  ::ReleaseCapture();
  m_pendingAction = kNoAction;
}
