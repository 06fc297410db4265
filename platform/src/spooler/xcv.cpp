// The Standard TCP/IP Port monitor's data exchange (XcvDataW): adding a port
// from its record and reading a port's configuration back.
#include "layout.h"

#include "../files/nocase.h"

#include <platform/ext.h>
#include <win/winspool.h>

#include <cstring>
#include <string>

namespace platform::spooler {
namespace {

using namespace detail;

// The monitor values of a port record (PORT_DATA_1 or PORT_DATA_2).
template <class Record>
Port portOf(const Record& record, const std::wstring& ipAddress) {
  using ext::fromUtf16Field;
  // tcpIpPort builds the port from its name, IP address and host. The numeric and SNMP fields are
  // then stored as decimal text under their value names.
  Port port = tcpIpPort(fromUtf16Field(record.sztPortName), ipAddress, fromUtf16Field(record.sztHostAddress));
  port.monitorValues[L"PortNumber"] = std::to_wstring(record.dwPortNumber);
  port.monitorValues[L"Protocol"] = std::to_wstring(record.dwProtocol);
  port.monitorValues[L"SNMP Community"] = fromUtf16Field(record.sztSNMPCommunity);
  port.monitorValues[L"SNMP Enabled"] = std::to_wstring(record.dwSNMPEnabled);
  port.monitorValues[L"SNMP Index"] = std::to_wstring(record.dwSNMPDevIndex);
  return port;
}

DWORD addPortFrom(const BYTE* input, DWORD size) {
  DWORD version = 0;
  // The input must reach past dwVersion. memcpy reads it because the caller's bytes need not be
  // aligned for a DWORD.
  if (!input || size < offsetof(PORT_DATA_1, dwVersion) + sizeof version) return ERROR_INVALID_PARAMETER;
  std::memcpy(&version, input + offsetof(PORT_DATA_1, dwVersion), sizeof version);
  Port port;
  // Each version must supply its whole struct. A version 2 record goes on with an empty IP
  // address.
  if (version == 1 && size >= sizeof(PORT_DATA_1)) {
    PORT_DATA_1 record;
    std::memcpy(&record, input, sizeof record);
    port = portOf(record, ext::fromUtf16Field(record.sztIPAddress));
  } else if (version == 2 && size >= sizeof(PORT_DATA_2)) {
    PORT_DATA_2 record;
    std::memcpy(&record, input, sizeof record);
    port = portOf(record, {});
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  // An empty port name is refused before anything is stored.
  if (port.name.empty()) return ERROR_INVALID_PARAMETER;
  // addPort reports its failure through the last error, which becomes the status here.
  return addPort(port) ? ERROR_SUCCESS : GetLastError();
}

unsigned long numberOf(const std::map<std::wstring, std::wstring>& values, const wchar_t* name) {
  const auto found = values.find(name);
  // A missing value, or text that is not a number, gives 0.
  return found == values.end() ? 0 : std::wcstoul(found->second.c_str(), nullptr, 10);
}

std::wstring textOf(const std::map<std::wstring, std::wstring>& values, const wchar_t* name) {
  const auto found = values.find(name);
  return found == values.end() ? std::wstring() : found->second;
}

DWORD configOf(const XcvHandle& handle, LPBYTE output, DWORD size, LPDWORD needed) {
  Contents now;
  if (const DWORD error = readContents(now)) return error;
  const Port* port = now.port(handle.port);
  if (!port) return ERROR_UNKNOWN_PORT;
  // The monitor name is compared exactly, not without case.
  if (port->monitor != kStandardTcpIpMonitor) return ERROR_NOT_SUPPORTED;
  // The needed size is set before the buffer check, so a sizing call with no output learns
  // sizeof(PORT_DATA_1).
  if (needed) *needed = sizeof(PORT_DATA_1);
  if (!output || size < sizeof(PORT_DATA_1)) return ERROR_INSUFFICIENT_BUFFER;
  // A key that cannot be read is no port without an address.
  DWORD status = ERROR_SUCCESS;
  // monitorValues reports failure through status; that error is returned, not a record of zeroes.
  const auto values = monitorValues(*port, &status);
  if (status != ERROR_SUCCESS) return status;
  PORT_DATA_1 record{};
  ext::toUtf16Field(record.sztPortName, port->name);
  record.dwVersion = 1;
  record.dwProtocol = static_cast<DWORD>(numberOf(values, L"Protocol"));
  record.cbSize = sizeof record;
  const std::wstring host = textOf(values, L"HostName");
  // The host address prefers HostName and falls back to IPAddress.
  ext::toUtf16Field(record.sztHostAddress, host.empty() ? textOf(values, L"IPAddress") : host);
  ext::toUtf16Field(record.sztSNMPCommunity, textOf(values, L"SNMP Community"));
  ext::toUtf16Field(record.sztIPAddress, textOf(values, L"IPAddress"));
  record.dwPortNumber = static_cast<DWORD>(numberOf(values, L"PortNumber"));
  record.dwSNMPEnabled = static_cast<DWORD>(numberOf(values, L"SNMP Enabled"));
  record.dwSNMPDevIndex = static_cast<DWORD>(numberOf(values, L"SNMP Index"));
  std::memcpy(output, &record, sizeof record);
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace platform::spooler

using namespace platform::spooler;

BOOL XcvDataW(HANDLE hXcv, LPCWSTR pszDataName, LPBYTE pInputData, DWORD cbInputData, LPBYTE pOutputData,
              DWORD cbOutputData, LPDWORD pcbOutputNeeded, LPDWORD pdwStatus) {
  const auto handle = platform::handleObject<detail::XcvHandle>(hXcv);
  if (!handle) return FALSE;
  // A bad handle returns FALSE with no error set here. The other null arguments fail with
  // ERROR_INVALID_PARAMETER.
  if (!pszDataName || !pdwStatus) return detail::fail(ERROR_INVALID_PARAMETER);
  const std::wstring_view name = pszDataName;
  // AddPort needs a monitor handle, whose port is empty. GetConfigInfo needs a port handle; every
  // other pairing gives ERROR_NOT_SUPPORTED.
  if (name == L"AddPort" && handle->port.empty()) {
    *pdwStatus = addPortFrom(pInputData, cbInputData);
  } else if (name == L"GetConfigInfo" && !handle->port.empty()) {
    CONFIG_INFO_DATA_1 query{};
    // Missing or short input leaves the query zeroed, so its dwVersion of 0 gives
    // ERROR_INVALID_PARAMETER.
    if (pInputData && cbInputData >= sizeof query) std::memcpy(&query, pInputData, sizeof query);
    *pdwStatus =
        query.dwVersion == 1 ? configOf(*handle, pOutputData, cbOutputData, pcbOutputNeeded) : ERROR_INVALID_PARAMETER;
  } else {
    *pdwStatus = ERROR_NOT_SUPPORTED;
  }
  // A failing status also becomes the thread's last error.
  return *pdwStatus == ERROR_SUCCESS ? TRUE : detail::fail(*pdwStatus);
}
