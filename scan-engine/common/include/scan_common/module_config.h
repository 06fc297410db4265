// MFPCFG.INI, the module configuration file beside the scan engine and the
// scan dialog, and the paths both derive from it (so that they agree on the
// temporary file names).
#pragma once

#include <win/base.h>

#include <string>
#include <string_view>

namespace scan {

struct ModuleConfig {
  std::wstring moduleFolder;  // ends in a backslash
  std::wstring configFile;    // module folder + "MFPCFG.INI"
  std::wstring configFolder;  // empty, as are the files in it, without the user's application data
  std::wstring uiSettingsFile;
  std::wstring engineFile;  // module folder + [MODULE_CONFIG] Pellam
  std::wstring tempFolder;  // ends in a backslash; empty, as are the files in it, when there is none
  std::wstring tempPdf, tempBitmap, tempJpeg, tempTiff;
  std::wstring rawFile, rawJpegFile, previewFile;
  std::wstring glassColourTable, adfColourTable;  // empty when [LUT] names none
  bool logFile = false;
  bool colourMatch = true;
  // The last error of the first part that could not be read (the user's
  // folder or MFPCFG.INI, while the machine folder is refused for a moment);
  // ERROR_SUCCESS when every part was read or is missing.
  DWORD readError = ERROR_SUCCESS;
};

// Longest path a value holds (its buffers hold 260 characters with the terminator).
constexpr size_t kMaxConfigPath = 259;

// Private-profile reads that keep the first that could not read its file
// (platform::ext::isReadFailure): such a read answers its default, as for a
// missing file, and a caller that writes back what it read asks Error()
// whether it may. An empty file name names no file: its default, unread.
class ProfileReads {
 public:
  std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* fallback, const std::wstring& file,
                    size_t limit = kMaxConfigPath + 1);
  UINT Number(const wchar_t* section, const wchar_t* key, INT fallback, const std::wstring& file);
  // Keeps `lastError` (a read's) when it is the first failure.
  void Note(DWORD lastError);
  DWORD Error() const { return error_; }

 private:
  DWORD error_ = ERROR_SUCCESS;
};

// `name` in `folder`, the folder given its closing backslash, cut to
// kMaxConfigPath; none (empty) without a folder, never a name that would then
// count from the current folder or the drive's root.
std::wstring PathIn(std::wstring_view folder, std::wstring_view name);

// Reads the file beside `module` (a library handle or any address inside the
// library). Creates the configuration folder and an empty UTF-16 settings
// file when missing.
ModuleConfig LoadModuleConfig(HMODULE module);
// The same for a given module file and user name.
ModuleConfig LoadModuleConfigFor(std::wstring_view moduleFile, std::wstring_view userName);

// The name of the user the process runs as.
std::wstring CurrentUserName();

}  // namespace scan
