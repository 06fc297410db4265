// The setting-command builder: turns the settings one page wants to change
// into "@TYV_SET" text through the fourteen option tables, and hands the text
// to the command sender of the current connection.
#pragma once

#include "Formats/DeviceFormats.h"
#include "Src/CommandSenders.h"
#include "Src/KeywordConverters.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// One option, one row of an option table.
struct tagSetOption {
  std::int32_t itemId;    // 0x10000 + n; 0 ends a table
  std::int32_t reserved;  // -1 in every row
  std::int32_t value;     // the value to send; -1 until a setter stores one
  std::int32_t changed;   // 1 = marked for the next send of the group
  char keyword[1024];
  OptionKeywordConverter converter;  // none only for MACADDR
};

// The group numbers that select a table (10 is not used).
enum SettingGroup : int {
  PaperInputGroup = 1,
  MaintenanceGroup = 2,
  SystemGroup = 3,
  Network1Group = 4,
  Network2Group = 5,
  Network3Group = 6,
  PrinterGroup = 7,
  SPMode1Group = 8,
  SPMode2Group = 9,
  SPMode3Group = 11,
  IPv6Group = 12,
  WirelessGroup = 13,
  SPMode4Group = 14,
  RemoteGroup = 15,
};

// An option table: its rows up to and including the end row. The tables
// live for the whole run, shared by every builder.
using SetOptionGroup = tagSetOption*;

// The table of a group, or nullptr for a number that names none.
SetOptionGroup OptionTableOfGroup(int group);

// Sends a finished command text over the connection that NetworkMode chooses.
SendStatus SendSetCommand(const SetCommandText& text);

class CPJLSetOptions {
 public:
  CPJLSetOptions();
  virtual ~CPJLSetOptions() = default;

  int IsValid() const { return m_valid; }

  int SetPaperInputOption(std::int32_t itemId, std::int32_t value);
  int SetMaintenanceOption(std::int32_t itemId, std::int32_t value);
  int SetSystemOption(std::int32_t itemId, std::int32_t value);
  int SetNetwork1Option(std::int32_t itemId, std::int32_t value);
  int SetNetwork2Option(std::int32_t itemId, std::int32_t value);
  int SetNetwork3Option(std::int32_t itemId, std::int32_t value);
  int SetPrinterOption(std::int32_t itemId, std::int32_t value);
  int SetSPMode1Option(std::int32_t itemId, std::int32_t value);
  int SetSPMode2Option(std::int32_t itemId, std::int32_t value);
  int SetSPMode3Option(std::int32_t itemId, std::int32_t value);
  int SetIPv6Option(std::int32_t itemId, std::int32_t value);
  int SetWirelessOption(std::int32_t itemId, std::int32_t value);
  int SetSPMode4Option(std::int32_t itemId, std::int32_t value);
  int SetRemoteOption(std::int32_t itemId, std::int32_t value);

  // Renders every marked option of the group in table order, clears the
  // marks and sends the text. Returns 0 (sending nothing) for an unknown
  // group or when nothing is marked, else 1 whatever the sender met.
  int SendGroup(int group);

  // What the sender met in this builder's last SendGroup; nothing when that
  // call sent no text.
  std::optional<SendStatus> LastSendStatus() const { return m_lastSend; }
  // True when the last SendGroup handed over a text and none of it reached
  // the device, which a page reports as a communication failure.
  bool NothingReachedDevice() const { return m_lastSend == SendStatus::NotConnected; }

  // The rendering step of SendGroup alone: the group's marked options as
  // command text, marks cleared. Returns false for an unknown group or when
  // nothing was marked.
  static bool RenderGroup(int group, SetCommandText& text);

 private:
  int m_valid;
  std::optional<SendStatus> m_lastSend;
  // In the order of groups 1, 2, 3, 4, 5, 6, 7, 13, 8, 9, 11, 12, 14, 15.
  SetOptionGroup m_tables[14];
};
