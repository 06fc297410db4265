#include <scan_common/module_config.h>

#include <platform/ext.h>
#include <win/fileio.h>
#include <win/files.h>
#include <win/kernel.h>
#include <win/profile.h>

#include <algorithm>

namespace scan {

namespace {

std::wstring Cut(std::wstring text) {
  if (text.size() > kMaxConfigPath) text.resize(kMaxConfigPath);
  return text;
}

std::wstring WithSeparator(std::wstring folder) {
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return folder;
}

// None (empty) when the folder cannot be had; `reads` then notes why, unless
// the folder has no Windows name, which it keeps.
std::wstring KnownFolder(int csidl, ProfileReads* reads = nullptr) {
  wchar_t buffer[MAX_PATH] = {};
  if (SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) return buffer;
  if (reads && GetLastError() != ERROR_INVALID_NAME) reads->Note(GetLastError());
  return std::wstring();
}

std::wstring TempFolder(std::wstring_view userName, const std::wstring& configPath) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, buffer);
  std::wstring folder = buffer;
  // A user name outside Latin-1, or a user without a temporary folder, gets
  // its temporary files in the configured folder under the common
  // application data.
  if (length == 0 || length >= MAX_PATH ||
      std::any_of(userName.begin(), userName.end(), [](wchar_t c) { return static_cast<uint32_t>(c) > 255; })) {
    folder = PathIn(KnownFolder(CSIDL_COMMON_APPDATA), configPath);
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  }
  return PathIn(folder, L"");
}

// Made new, and only through the layer: anything at the name (a file, a
// link) is left alone, and nothing is made through a folder on the way that
// leaves the drive.
void CreateSettingsFileWhenMissing(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, "\xFF\xFE", 2, &written, nullptr);
  CloseHandle(file);
}

}  // namespace

std::wstring ProfileReads::Text(const wchar_t* section, const wchar_t* key, const wchar_t* fallback,
                                const std::wstring& file, size_t limit) {
  if (file.empty() || limit == 0) return fallback ? fallback : L"";
  std::wstring buffer(limit, L'\0');
  const DWORD length =
      GetPrivateProfileStringW(section, key, fallback, buffer.data(), static_cast<DWORD>(limit), file.c_str());
  Note(GetLastError());
  buffer.resize(length);
  return buffer;
}

UINT ProfileReads::Number(const wchar_t* section, const wchar_t* key, INT fallback, const std::wstring& file) {
  if (file.empty()) return static_cast<UINT>(fallback);
  const UINT value = GetPrivateProfileIntW(section, key, fallback, file.c_str());
  Note(GetLastError());
  return value;
}

void ProfileReads::Note(DWORD lastError) {
  if (error_ == ERROR_SUCCESS && platform::ext::isReadFailure(lastError)) error_ = lastError;
}

std::wstring PathIn(std::wstring_view folder, std::wstring_view name) {
  return folder.empty() ? std::wstring() : Cut(WithSeparator(std::wstring(folder)) + std::wstring(name));
}

std::wstring CurrentUserName() {
  wchar_t name[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  return GetUserNameW(name, &size) ? name : std::wstring();
}

ModuleConfig LoadModuleConfig(HMODULE module) {
  wchar_t file[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, file, MAX_PATH);
  // A name cut short, or none (a folder without a Windows name), gives no
  // folder, rather than a wrong one.
  return LoadModuleConfigFor(length > 0 && length < MAX_PATH ? file : L"", CurrentUserName());
}

ModuleConfig LoadModuleConfigFor(std::wstring_view moduleFile, std::wstring_view userName) {
  ModuleConfig c;
  wchar_t drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {};
  const std::wstring module(moduleFile);
  _wsplitpath(module.c_str(), drive, dir, nullptr, nullptr);
  c.moduleFolder = Cut(std::wstring(drive) + dir);
  // Without its folder there is no file beside the module: every value is
  // then its default, never one read from the current folder.
  c.configFile = PathIn(c.moduleFolder, L"MFPCFG.INI");
  const std::wstring& ini = c.configFile;
  ProfileReads reads;

  const std::wstring configPath = reads.Text(L"MODULE_CONFIG", L"ConfigPath", L"", ini);
  c.configFolder = PathIn(KnownFolder(CSIDL_LOCAL_APPDATA, &reads), configPath);
  SHCreateDirectoryExW(nullptr, c.configFolder.c_str(), nullptr);
  c.uiSettingsFile = PathIn(c.configFolder, reads.Text(L"INIFiles", L"UIConfig", L"", ini));
  CreateSettingsFileWhenMissing(c.uiSettingsFile);
  c.engineFile = PathIn(c.moduleFolder, reads.Text(L"MODULE_CONFIG", L"Pellam", L"", ini));

  c.tempFolder = TempFolder(userName, configPath);
  auto temp = [&](const wchar_t* key, const wchar_t* fallback, const wchar_t* extension) {
    return PathIn(c.tempFolder, reads.Text(L"MODULE_CONFIG", key, fallback, ini) + extension);
  };
  c.tempPdf = temp(L"PDFFileName", L"TYVPDF", L".pdf");
  c.tempBitmap = temp(L"BMPFileName", L"TYVBMP", L".bmp");
  c.tempJpeg = temp(L"JPEGFileName", L"TYVJPEG", L".jpg");
  c.tempTiff = temp(L"TIFFFileName", L"TYVTIFF", L".tif");
  c.rawFile = temp(L"RAWFileName", L"TYVRAW", L"");
  c.rawJpegFile = temp(L"RAWJPEGFileName", L"TYVRAWJPEG", L"");
  c.previewFile = temp(L"PREVIEW_BITMAP", L"{3C7E15D2-9B64-4a1f-8D03-6E2B91F4C758}.bmp", L"");
  // A table's name beside the engine; an empty name is no table.
  auto table = [&](const wchar_t* key) {
    const std::wstring name = reads.Text(L"LUT", key, L"", ini);
    return name.empty() ? name : PathIn(c.moduleFolder, name);
  };
  c.glassColourTable = table(L"CmFileNameRef");
  c.adfColourTable = table(L"CmFileNameAdf");
  c.logFile = reads.Number(L"Debug", L"EnableLogFile", 0, ini) == 1;
  c.colourMatch = reads.Number(L"Debug", L"ColorMatch", 1, ini) != 0;
  c.readError = reads.Error();
  return c;
}

}  // namespace scan
