// The remote-service actions that SP Mode 4 and the remote-service page
// share: Confirm, Register and Service Test Call. A click re-reads the
// device's locks, sends the action, and waits in the page's own "Executing...
// Please wait." box until the reader reports the device's outcome or the
// 420-second time-out ends the wait; the outcome is shown and acknowledged.
#pragma once

#include <ConfigPage.h>
#include <PageText.h>
#include <RemoteExecute.h>

#include <atomic>

// The texts of one page's outcomes (its own string numbers).
struct RemoteActionTexts {
  UINT testCallSucceeded, testCallFailed;
  UINT confirmSucceeded, confirmFailed;
  UINT registerSucceeded, registerFailed;
  UINT failedToExecute;
};

// The action codes, as the pending-action globals hold them.
enum RemoteAction : int { kNoAction = 0, kServiceTestCall = 1, kConfirm = 2, kRegister = 3 };

class CRemoteServicePage : public CConfigPage {
 public:
  CRemoteServicePage(UINT templateId, const ConfigPageTraits& traits, std::atomic<int>& pendingAction,
                     CRemoteExecute& waitBox, const RemoteActionTexts& texts);

 protected:
  afx_msg void OnConfirm();
  afx_msg void OnRegister();
  afx_msg void OnServiceTestCall();
  // wParam 1, the action's outcome, and 3, its time-out; 0 is the page's data.
  LRESULT OnDataReady(WPARAM wParam, LPARAM lParam) override;
  // What the page does once an action has ended (the remote-service page
  // reads its data again).
  virtual void AfterAction() {}

  std::atomic<int>& PendingAction() { return m_pendingAction; }

 private:
  void Start(RemoteAction action);
  // True once the reader has read the device's locks and results afresh.
  bool ReadActionState();
  void BeginRemoteWait();
  void EndAction();

  std::atomic<int>& m_pendingAction;
  CRemoteExecute& m_waitBox;
  RemoteActionTexts m_texts;
};

// A remote-service text as the device keeps it: zero-padded ANSI text in up
// to three parts of its blocks (bytes first to last), joined in order.
struct TextPart {
  int block = 0, first = 0, last = 0;  // block 0: no part
};
struct RemoteTextField {
  TextPart parts[3];
  int Width() const;
};
CString RemoteText(const tagTYVData& record, const RemoteTextField& field);

// The fields both remote-service pages show.
inline constexpr RemoteTextField kProxyHostField{{{102, 5, 56}, {103, 5, 56}, {104, 8, 31}}};
inline constexpr RemoteTextField kProxyUserField{{{91, 23, 54}}};
inline constexpr RemoteTextField kProxyPasswordField{{{95, 29, 60}}};
inline constexpr RemoteTextField kInstallationIdField{{{93, 29, 60}}};
inline constexpr RemoteTextField kReferenceSectionField{{{99, 5, 56}, {100, 5, 56}, {101, 5, 28}}};

// One remote-service command: 1 COMMUTEST, 2 EXECUTEREFERENCE, 3
// EXECUTEREGISTRATION ("ON"), 4 REMOTECONFIRM with `value`.
SendStatus SendRemoteCommand(int command, int value);
