// Shared by the Plug and Play tests: INF files written by the test, and the
// devices of a machine.
#pragma once

#include "../files/scoped_machine.h"

#include <platform/files.h>
#include <platform/pnp.h>
#include <platform/text.h>
#include <platform/utf8.h>
#include <win/setupapi.h>

#include <fstream>
#include <string>

namespace pnp_test {

enum class Encoding { Ansi, Utf16 };

// Writes `text` as an INF file at the Windows path `windowsPath`.
inline void writeInf(const std::wstring& windowsPath, std::wstring_view text, Encoding encoding = Encoding::Ansi) {
  const auto path = platform::hostPath(windowsPath);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  if (encoding == Encoding::Utf16)
    out << "\xFF\xFE" << platform::toUtf16leBytes(text);
  else
    out << platform::toAnsi(text);
}

// A printer driver's INF: one model on a USB interface, offered for two platforms.
inline constexpr std::wstring_view kPrinterInf =
    L"[Version]\r\n"
    L"Signature=\"$Windows NT$\"\r\n"
    L"Class=Printer\r\n"
    L"ClassGUID={4D36E979-E325-11CE-BFC1-08002BE10318}\r\n"
    L"\r\n"
    L"[Manufacturer]\r\n"
    L"%Maker% = Orvan, NTx86, NTamd64\r\n"
    L"\r\n"
    L"[Orvan.NTamd64]\r\n"
    L"\"Orvan VX520SF\" = VX520.Install, USB\\VID_1C4E&PID_0463&MI_00, ORVANVX520SF\r\n"
    L"\r\n"
    L"[Strings]\r\n"
    L"Maker=\"Orvan Imaging\"\r\n";

inline platform::pnp::Device device(std::wstring id, std::vector<std::wstring> hardwareIds,
                                    const GUID& classGuid = GUID_DEVCLASS_USB) {
  platform::pnp::Device d;
  d.instanceId = std::move(id);
  d.hardwareIds = std::move(hardwareIds);
  d.description = L"USB Printing Support";
  d.classGuid = classGuid;
  return d;
}

}  // namespace pnp_test
