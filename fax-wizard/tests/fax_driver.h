// A simulated fax driver: what a fax printer driver does around one call of
// the wizard. It writes the job ticket and the UI-text INI into a folder of
// its own, loads the library by name, calls mydll while a script plays the
// user, and reads back the ticket and Cover.ini.
#pragma once

#include "fennix_test_support.h"

#include "../res/resource.h"

#include <platform/ui.h>
#include <win/dialogs.h>
#include <win/loader.h>
#include <win/profile.h>
#include <win/shell.h>
#include <win/user.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fennix::test {

namespace ui = platform::ui;

// The texts the driver supplies; any number not listed here is missing.
inline std::map<int, std::wstring> DriverTexts() {
  std::map<int, std::wstring> texts;
  for (int number : {10106, 10107, 11003, 11029, 11280, 11282, 11295, 11296, 11297, 11300, 11301, 11302, 11303, 11310,
                     11311, 11312, 11313, 11314, 11315, 11316, 11317, 11319, 11336, 11410, 11411, 14001, 14003, 14004,
                     14005, 14006, 14007, 14008, 14009, 14010, 14012, 14013, 14103, 14151, 14152, 14153, 14305, 14306,
                     14307, 14351, 14352, 14361, 14362, 14363, 14400, 14401, 14402, 14410, 14411, 14412, 14413, 14414,
                     14415, 14416, 14417, 14418, 14420, 14421, 14422, 14423, 14424, 14425, 14430, 14440, 14450, 14451,
                     14452, 14453, 14460, 14481, 14490, 14491, 14492, 14493, 3001,  3005,  3008,  3012})
    texts[number] = L"T" + std::to_wstring(number);
  texts[3009] = L"A4 (210 x 297 \\042)";
  texts[14011] = L"Recipients:";
  texts[11318] = L"%s is in the book.\\nSave again?";
  texts[14415] = L"Sama";
  return texts;
}

class FaxDriver {
 public:
  FaxDriver() {
    ticket = folder.win("Spool\\J1Ticket.ini");
    std::filesystem::create_directory(folder / "Spool");
    WriteTexts(DriverTexts());
    for (const auto& [key, value] : IniKeys{{L"Resource", folder.win("ui.ini")},
                                            {L"AddressBook", folder.win("faxtoset.cfg")},
                                            {L"HelpPath", L"C:\\Help\\ORVFAXIM.chm"},
                                            {L"PaperSize", L"9"},
                                            {L"Orientation", L"2"},
                                            {L"FaxQuality", L"1"}})
      WritePrivateProfileStringW(L"JOB", key.c_str(), value.c_str(), ticket.c_str());
    library = LoadLibraryW(L"Fennix.dll");
    EXPECT_NE(library, nullptr);
    mydll = reinterpret_cast<BOOL (*)(const wchar_t*, int*)>(GetProcAddress(library, "mydll"));
    EXPECT_NE(mydll, nullptr);
  }
  ~FaxDriver() { FreeLibrary(library); }
  FaxDriver(const FaxDriver&) = delete;
  FaxDriver& operator=(const FaxDriver&) = delete;

  // The UI-text INI: UTF-16LE with its byte-order mark.
  void WriteTexts(const std::map<int, std::wstring>& texts) {
    std::wstring text = L"[STRING]\r\n";
    for (const auto& [number, value] : texts) text += std::to_wstring(number) + L"=" + value + L"\r\n";
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (wchar_t c : text) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    WriteBytes(folder / "ui.ini", bytes);
  }
  void WriteBook(const std::vector<FileEntry>& entries) {
    WriteBytes(folder / "faxtoset.cfg", BookBytes::File(entries));
  }

  // Calls mydll with `args` while `user` acts on the recipients dialog.
  // Returns what mydll returned; the result is in `result`.
  BOOL Run(const std::wstring& args, const std::function<void(HWND)>& user) {
    ui::Hook dialog(ui::Match::dialog(IDD_RECIPIENTS), user, ui::Times::Once, ui::When::AtIdle);
    result = -1;
    const BOOL returned = mydll(args.c_str(), &result);
    opened = dialog.runs() > 0;
    return returned;
  }
  BOOL Run(const std::function<void(HWND)>& user) { return Run(L"FAX," + ticket, user); }

  IniFile Ticket() const { return ParseIni(folder / "Spool" / "J1Ticket.ini"); }
  IniFile CoverIni() const { return ParseIni(folder / "Spool" / "Cover.ini"); }

  TempFolder folder;
  std::wstring ticket;
  HMODULE library = nullptr;
  BOOL (*mydll)(const wchar_t*, int*) = nullptr;
  int result = -1;
  bool opened = false;
};

// The items a control shows, one line each (its text dump).
inline std::vector<std::wstring> Items(HWND control) {
  std::vector<std::wstring> lines;
  SendMessageW(control, PLATFORM_WM_DUMP_ITEMS, 0, reinterpret_cast<LPARAM>(&lines));
  return lines;
}

// The text of a window.
inline std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace fennix::test
