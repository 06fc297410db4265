// The scanner driver's installation and removal: the still-image driver
// package goes into the driver store and onto matching devices through the
// Plug and Play utility; removal undoes it and clears the per-user TWAIN data.
#pragma once

#include <win/cstring.h>
#include <win/guid.h>

#include <vector>

class PScanner {
 public:
  // 0, 3 or 9.
  static int InstallScannerDriver(const CString& infPath);
  // 0 or 3.
  static int UninstallScannerDriver(const CString& infPath);

  // The Vista-and-later stages; their outcome does not change the exit code.
  static void InstallScannerDriverOnVista(const CString& infPath);
  static void UninstallScannerDriverOnVista(const CString& infPath);
};

// The device paths of present still-image interfaces that carry the scanner's mark.
void FindScannerInterfaces(std::vector<CString>& paths);
// Removes every device with interfaces of the class whose description equals the text.
void RemoveDevicesByClassAndDescription(const GUID& classGuid, const CString& description);
// Deletes the maker's OEM INF copies that name the scanner's hardware ids.
void RemoveScannerOemInfs();
// One clean-up row: the model's TWAIN data files below the local application
// data, its emptied folders, and its preview bitmap in the temporary folder.
void CleanUpTwainFiles(const wchar_t* twainFolder, const wchar_t* makerFolder, const wchar_t* modelFolder,
                       const wchar_t* filePattern, const wchar_t* previewBitmap);
