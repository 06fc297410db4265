// What the service pages share beyond the sheet's page protocol: numeric
// fields that an up-down control moves by a step within a range and that
// may be held to the range when left, option lists filled from a device
// byte, and read-only information lists.
#pragma once

#include <ConfigPage.h>
#include <PageText.h>

#include <initializer_list>
#include <span>
#include <vector>

// How a number lies in a device block.
enum class Stored { Byte, SignedByte, Word };

// A numeric field: its edit and up-down control (0: none), the range that
// the control and Apply hold it to, the device value it shows (a value
// outside the load range shows as the replacement) and the option it sets.
struct NumberField {
  int edit, spin;
  int low, high;
  int block, byte;
  Stored stored;
  int loadLow, loadHigh, replacement;
  std::int32_t item;
  int step = 1;
  bool holdOnLeave = false;  // leaving the field pulls it into the range
  bool writtenBack = true;   // Apply writes the sent value into the record
};

class CServicePage : public CConfigPage {
 public:
  using CConfigPage::CConfigPage;

 protected:
  // The page's numeric fields, for the up-down controls and the focus loss.
  virtual std::span<const NumberField> NumberFields() const = 0;

  // The edit's number: an optional sign and the leading decimal digits; no
  // digits read 0.
  int Number(int edit) const;
  void ShowNumber(int edit, long long value);
  // The field's number held to its range and shown so.
  int HoldNumber(const NumberField& field);

  // The device's value of a field, and the value the page shows for it.
  static int DeviceNumber(const NumberField& field, const tagTYVData& record);
  static int LoadedNumber(const NumberField& field, const tagTYVData& record);
  // Shows every field's loaded value.
  void ShowNumbers(const tagTYVData& record);
  // Whether a field's number differs from the device's value.
  bool NumberDiffers(const NumberField& field, const tagTYVData& record) const;
  // Holds every field to its range, sets its option with `setter` and
  // writes the value back.
  void SetNumbers(CPJLSetOptions& options, GroupSetter setter, tagTYVData& record);

  // Empties a list box and adds the lines.
  void FillLines(int listBox, const std::vector<CString>& lines);

  afx_msg void OnSpin(UINT spinId, NMHDR* header, LRESULT* result);
  afx_msg void OnFieldKillFocus(UINT editId);
  DECLARE_MESSAGE_MAP()
};

// A 32-bit little-endian device count, signed.
std::int32_t SignedCount(const BYTE* block, int at);
// A line of an information list: the label, blanks and the number.
CString CounterLine(const wchar_t* label, int blanks, long long value);
