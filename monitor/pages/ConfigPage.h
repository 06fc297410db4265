// The protocol every page of the configuration sheet follows: it asks for
// its device data when it is shown, fills its controls when the data
// arrives, tracks the user's changes against the device's values, and on
// Apply sends its one setting group and writes what it sent back into the
// device-data record.
#pragma once

#include <Data/LinkState.h>
#include <Src/PJLSetOptions.h>

#include <Src/Boundary.h>
#include <win/afxdlgs.h>

#include <atomic>
#include <initializer_list>
#include <span>

// What tells one page from another in the protocol.
struct ConfigPageTraits {
  int activePage;              // the page's number in ActivePage
  int request;                 // the request code that reads its blocks
  UINT dataMessage;            // the data-ready message the reader posts to it
  int group;                   // the setting group its Apply sends
  std::atomic<HWND>* window;   // the global the reader posts to
  UINT restartNoticeIcon = 0;  // non-zero: a successful Apply tells of the restart and closes the sheet
};

class CConfigPage : public CGuarded<CPropertyPage> {
 public:
  CConfigPage(UINT templateId, const ConfigPageTraits& traits);
  ~CConfigPage() override;

  // While 1, edit and selection changes re-run the change test.
  int m_bWatchChanges = 0;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnApply() override;
  void OnCancel() override;
  // The page's data-ready message goes to OnDataReady.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  virtual LRESULT OnDataReady(WPARAM wParam, LPARAM lParam);

  // The page's own part of activation (enabling, filter modes, the watch).
  virtual void PrepareActivation() { m_bWatchChanges = 1; }
  // Whether changes now re-run the change test.
  virtual bool Watching() const { return m_bWatchChanges == 1; }
  // Shows the page's values from the record.
  virtual void Fill(const tagTYVData& record) = 0;
  // Whether a notification is one the change watch follows.
  virtual bool IsWatched(UINT code, int controlId) const = 0;
  // 1 when a shown value differs from the device's.
  virtual bool HasChanged() const = 0;
  // Whether the modified mark follows a comparison with the device (and is
  // set again once the data is shown), or is only set by changes.
  virtual bool ComparesWithDevice() const { return true; }
  // The page's input checks; a failure is reported through Refuse.
  virtual bool CheckInput() { return true; }
  // Saves what the page keeps on this computer rather than on the device;
  // false (the user told why) keeps the page open and sends nothing.
  virtual bool SaveOwnSettings() { return true; }
  // Sets the options of the group that apply and writes them back into the
  // record.
  virtual void SetOptions(CPJLSetOptions& options, tagTYVData& record) = 0;

  // The controls' values, as every page reads them. A list the page could
  // not fill from the device shows no selection: it counts as unchanged and
  // nothing of it is sent.
  int Selection(int list) const;
  CString FieldText(int edit) const;
  // Empties a list, adds the entries and selects `selected`; an index that
  // names no entry (a device value the list has no entry for) leaves the
  // list without a selection.
  void FillList(int list, std::span<const wchar_t* const> entries, int selected);
  void FillList(int list, std::initializer_list<const wchar_t*> entries, int selected) {
    FillList(list, std::span(entries.begin(), entries.size()), selected);
  }
  void FillList(int list, std::initializer_list<UINT> textIds, int selected);
  // Whether a list shows another value than the device's `deviceIndex`.
  bool ListDiffers(int list, int deviceIndex) const;

  // A failed check: the message (caption "Information"), the focus on the
  // field, and the watch on again, since the page stays deactivated.
  bool Refuse(UINT textId, int focusId, UINT icon = MB_ICONHAND);
  bool DataHasArrived() const { return m_dataArrived; }
  // Sends a one-shot command that takes effect when the device restarts and
  // says so, or says "Wrong communication with printer." when nothing
  // reached the device; true when it was sent.
  bool SendRestartCommand(const char* keyword, const char* value);
  // Closes the sheet after this page's work.
  void CloseSheet();
  const ConfigPageTraits& Traits() const { return m_traits; }

 private:
  ConfigPageTraits m_traits;
  bool m_dataArrived = false;
};

// One "@TYV_SET" element sent at once over the connection of the moment,
// for the pages' command buttons; what the device makes of it shows in
// later reads. The result says whether anything reached the device.
SendStatus SendOneShotCommand(const char* keyword, const char* value);
