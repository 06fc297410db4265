// The library's configuration, read from MFPCFG.INI and HWCFG.INI beside the
// library, and the files it names.
#pragma once

#include <win/base.h>

#include <array>
#include <cstdint>
#include <string>

enum DriverTypeBits : int { kDriverUsb = 1, kDriverNetwork = 2 };

struct ModuleConfig {
  int DriverType = kDriverUsb | kDriverNetwork;
  std::array<uint8_t, 8> RequestPrefix{};  // first bytes of every scanner request
  std::wstring ProductName = L"Velmora";   // caption of the message boxes
  std::wstring moduleFolder;               // ends in a backslash
  std::wstring mfpConfigFile;              // MFPCFG.INI
  std::wstring hardwareFile;               // HWCFG.INI
  std::wstring configFolder;               // ends in a backslash
  // The files [INIFiles] names in the configuration folder; each is empty
  // (no file: nothing read or written) when its key is missing.
  std::wstring profileFile;  // saved configurations
  std::wstring scannerListFile;
  std::wstring configurationFile;  // [OPTION] ScanSource, [Device] Default
  bool traceOn = false;
  std::wstring tracePath;
  // Why a part could not be read (the user's folder, MFPCFG.INI or HWCFG.INI,
  // while the machine folder is refused for a moment); ERROR_SUCCESS when
  // every part was read or is missing.
  DWORD readError = ERROR_SUCCESS;

  bool networkMode() const { return (DriverType & kDriverNetwork) != 0; }
  bool usbEnabled() const { return (DriverType & kDriverUsb) != 0; }
};

// Up to eight comma-separated decimal values, each kept in its low 8 bits;
// values that are no number count as 0, missing ones stay 0.
std::array<uint8_t, 8> ParseRequestPrefix(const std::wstring& text);

// Reads the configuration of the library file `moduleFile` and, when it was
// read whole, switches the trace log on or off as it asks.
ModuleConfig LoadQuorraConfig(const std::wstring& moduleFile);

// The process's configuration (read as the library is loaded and as the
// host's dialog places the pages).
ModuleConfig& QuorraConfig();
