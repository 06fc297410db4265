// What the setup library's tests share: a private machine, the library loaded
// by name as the installer loads it with its exports bound, the trace log
// read back as text, the simulated device's network settings and a host's
// datagram socket.
#pragma once

#include <devsim/device.h>
#include <platform/files.h>
#include <platform/machine.h>
#include <platform/utf8.h>
#include <win/files.h>
#include <win/loader.h>
#include <win/winsock.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ostreltest {

// The exports, as the installer binds them.
struct Exports {
  // Each pointer stays null until OstrelTest::Load binds it through Bind; the signatures must
  // match the real exports, since calls go straight through these pointers.
  int (*LaunchApplication)(const wchar_t*, const wchar_t*);
  int (*GetDeviceInfoW)(wchar_t*, int);
  int (*GetDeviceInfoA)(char*, int);
  int (*GetUSBDeviceInfo)(wchar_t*, int);
  int (*VerifyIPAddress)(const wchar_t*, const wchar_t*, wchar_t*, int);
  int (*CheckIPAddressLegal)(const wchar_t*);
  int (*GetNetworkInfo)(int, const wchar_t*, wchar_t*, int);
  int (*SetNetworkInfo)(int, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int);
  int (*SearchIPAddress)(int, const wchar_t*, const wchar_t*, wchar_t*, int);
  int (*SetWirelessParam)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                          const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*);
  int (*SetWirelessEnable)(const wchar_t*, int);
  int (*GetWirelessEnable)(const wchar_t*, int*);
  int (*GetWirelessParam)(const wchar_t*, wchar_t*, int);
  int (*InstallScannerDriver)(const wchar_t*);
  int (*UninstallScannerDriver)(const wchar_t*);
  int (*RegisterAirPrintDriver)(const wchar_t*);
  int (*InstallPrinterDriver)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int, int);
  int (*UninstallPrinterDriver)(const wchar_t*, const wchar_t*);
  int (*PrintTestPage)(int, const wchar_t*);
};

// A failed ASSERT here returns only from Bind, so Load goes on binding the other exports while the
// test is already marked failed.
template <class F>
void Bind(HMODULE library, const char* name, F& function) {
  function = reinterpret_cast<F>(GetProcAddress(library, name));
  ASSERT_NE(function, nullptr) << name;
}

// The trace log's bytes decoded: a leading byte-order mark shows as U+FEFF.
inline std::wstring DecodeUtf16(const std::string& bytes) {
  std::wstring text;
  // Bytes are taken in little-endian pairs, and an odd last byte is dropped; a high surrogate with
  // two more bytes after it is joined to the next unit: 3D D8 00 DE gives 0xD83D and 0xDE00, and
  // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      unsigned low = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    text.push_back(static_cast<wchar_t>(unit));
  }
  return text;
}

inline std::size_t Count(const std::wstring& text, const std::wstring& part) {
  std::size_t count = 0;
  // Each search resumes after the previous match, so matches are counted without overlap: "aa"
  // occurs twice in "aaaa".
  for (auto at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The device's network settings as the tests read them back: address
// 192.168.1.20, mask 255.255.255.0, MAC 00-80-92-1A-2B-3C and the address
// mode in block 4, gateway 192.168.1.1 in block 5.
inline void SetNetworkSettings(devsim::Device& device, std::uint8_t addressMode) {
  // Block 4 takes the address at offsets 48 to 51, the mask at 52 to 55, the MAC at 56 to 61 and
  // the mode at 63, leaving 62 as it was; the gateway goes to offsets 10 to 13 of block 5.
  device.editBlock(4, [addressMode](devsim::Block& b) {
    const std::uint8_t values[] = {192, 168, 1, 20, 255, 255, 255, 0, 0x00, 0x80, 0x92, 0x1A, 0x2B, 0x3C};
    std::memcpy(b.data() + 48, values, sizeof values);
    b[63] = addressMode;
  });
  device.editBlock(5, [](devsim::Block& b) {
    const std::uint8_t gateway[] = {192, 168, 1, 1};
    std::memcpy(b.data() + 10, gateway, sizeof gateway);
  });
}

// A UDP socket bound to `address` and `port` (0: any port), as a device
// or another host on the test network has one.
inline SOCKET BoundDatagramSocket(const std::string& address, USHORT port) {
  // The caller owns the returned socket; a failed bind is only an EXPECT failure, so the socket is
  // returned all the same.
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = inet_addr(address.c_str());
  EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  return s;
}

class OstrelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter keeps folders apart when a test repeats in one process, and the process id keeps
    // them apart when several test processes run at once.
    static std::atomic<int> counter{0};
    machine_ = std::filesystem::temp_directory_path() /
               ("ostrel-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()) + "-" + std::to_string(counter++));
    platform::makePrivateFolders(machine_);
    // The machine folder is set before Load, so the library is loaded only once the private
    // machine is in place.
    platform::setMachineDir(machine_);
    Load();
  }
  void TearDown() override {
    // Unloading comes first, then the machine is cleared; removal errors go into the error_code,
    // so TearDown does not throw.
    Unload();
    platform::setMachineDir({});
    std::error_code ignored;
    std::filesystem::remove_all(machine_, ignored);
  }

  void Load() {
    library_ = LoadLibraryW(libraryName_.c_str());
    // If the library does not load, this fatal failure ends Load before any binding, and Google
    // Test then skips the test body.
    ASSERT_NE(library_, nullptr);
    Bind(library_, "LaunchApplication", x.LaunchApplication);
    Bind(library_, "GetDeviceInfoW", x.GetDeviceInfoW);
    Bind(library_, "GetDeviceInfoA", x.GetDeviceInfoA);
    Bind(library_, "GetUSBDeviceInfo", x.GetUSBDeviceInfo);
    Bind(library_, "VerifyIPAddress", x.VerifyIPAddress);
    Bind(library_, "CheckIPAddressLegal", x.CheckIPAddressLegal);
    Bind(library_, "GetNetworkInfo", x.GetNetworkInfo);
    Bind(library_, "SetNetworkInfo", x.SetNetworkInfo);
    Bind(library_, "SearchIPAddress", x.SearchIPAddress);
    Bind(library_, "SetWirelessParam", x.SetWirelessParam);
    Bind(library_, "SetWirelessEnable", x.SetWirelessEnable);
    Bind(library_, "GetWirelessEnable", x.GetWirelessEnable);
    Bind(library_, "GetWirelessParam", x.GetWirelessParam);
    Bind(library_, "InstallScannerDriver", x.InstallScannerDriver);
    Bind(library_, "UninstallScannerDriver", x.UninstallScannerDriver);
    Bind(library_, "RegisterAirPrintDriver", x.RegisterAirPrintDriver);
    Bind(library_, "InstallPrinterDriver", x.InstallPrinterDriver);
    Bind(library_, "UninstallPrinterDriver", x.UninstallPrinterDriver);
    Bind(library_, "PrintTestPage", x.PrintTestPage);
  }
  void Unload() {
    // Resetting library_ lets Unload run twice and lets a test unload and load again, for instance
    // after changing libraryName_.
    if (library_ != nullptr) FreeLibrary(library_);
    library_ = nullptr;
  }

  // The trace file, %TEMP%\OrvanInstaller.txt.
  std::filesystem::path TraceFile() const {
    wchar_t folder[MAX_PATH] = {};
    // GetTempPathW returns a folder ending in a backslash, so the file name is appended directly
    // before the path is mapped to the host.
    GetTempPathW(MAX_PATH, folder);
    return platform::hostPath(std::wstring(folder) + L"OrvanInstaller.txt");
  }
  std::string TraceBytes() const {
    std::ifstream in(TraceFile(), std::ios::binary);
    // A missing trace file yields an empty string, which Trace decodes to empty text.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Decoded afresh on every call, so each call sees what the library has written so far.
  std::wstring Trace() const { return DecodeUtf16(TraceBytes()); }

  std::filesystem::path machine_;
  std::wstring libraryName_ = L"Ostrel.dll";  // a test may load a copy elsewhere
  HMODULE library_ = nullptr;
  // Zero-initialised so that an unbound export is null.
  Exports x{};
};

}  // namespace ostreltest
