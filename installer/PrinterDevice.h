// The printer and AirPrint driver updates: devices that Windows has
// enumerated and that do not work or have no driver yet get the INF's driver
// through Plug and Play (newdev's UpdateDriverForPlugAndPlayDevicesW, forced).
#pragma once

#include <win/cstring.h>
#include <win/setupapi.h>

#include <vector>

class PPrinterDevice {
 public:
  // The maker's extra USB interfaces that take the AirPrint driver, by their
  // fixed hardware ids: 0, 5 or 11.
  static int UpdateAirPrintDriver(const CString& infPath);
  // A USB printer of the model that the INF names: 0, 5 or 11.
  static int UpdatePrinterDriver(const CString& infPath, const CString& modelName);
};

// The fixed AirPrint ids that present USB devices report (in the table's
// spelling, each once) into `ids`; answers how many matched devices do not
// work, so that an update is needed when it is above 0.
int CountAirPrintInterfacesToUpdate(std::vector<CString>& ids);

// The hardware ids of present devices without a driver (no class yet) whose
// ids stand whole among the hardware ids of a model line, each once, into
// `ids`; answers their number.
int FindDriverlessDevicesForModel(const std::vector<CString>& modelLines, std::vector<CString>& ids);

// A device's multi-string (or string) property as a list of texts; false when
// it cannot be read.
bool GetDeviceStringListProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property, std::vector<CString>& list);
