// Scanner discovery against the simulated device: its still-image interface
// over USB, its status reply on UDP 53550 over loopback, and the broadcast and
// multicast searches on a link between two network namespaces of the test's
// own.
#include "Common/USB/USBPort.h"
#include "ModuleSettings.h"
#include "ScannerDiscovery.h"
#include "ScannerSocket.h"
#include "forked.h"
#include "quorra_test_support.h"

#include <devsim/device.h>
#include <devsim/testing.h>
#include <devsim/testing_netns.h>
#include <devsim_scanner/device_hook.h>
#include <devsim_scanner/scanner.h>
#include <devsim_scanner/testing_netns.h>
#include <platform/adapters.h>
#include <platform/text.h>
#include <win/kernel.h>
#include <win/profile.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

namespace {

using devsim::scanner::testing::StartScannersInPeer;
using quorra::test::TempFolder;

constexpr std::array<uint8_t, 8> kPrefix = {79, 82, 86, 78, 0, 0, 0, 0};

class DiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override { QuorraConfig().RequestPrefix = kPrefix; }
  void TearDown() override { QuorraConfig() = ModuleConfig{}; }
  TempFolder dir;
};

TEST_F(DiscoveryTest, TheRequestCarriesThePrefixAndTheTick) {
  ScannerSearch search;
  search.LoadPrefix();
  const auto request = search.Request();
  ASSERT_EQ(request.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(request.begin(), request.begin() + 8),
            (std::vector<uint8_t>{79, 82, 86, 78, 0x10, 0, 0, 0}));
  ScannerSearch own;
  own.Prefix = {1, 2, 3, 4, 5, 6, 7, 8};
  own.LoadPrefix();  // byte 0 is set: the configuration does not replace it
  EXPECT_EQ(own.Request()[0], 1);
}

TEST_F(DiscoveryTest, IPv4AddressSyntax) {
  struct Case {
    const wchar_t* text;
    bool v4;
    const wchar_t* rewritten;
  };
  const Case cases[] = {
      {L"192.168.1.20", true, L"192.168.1.20"}, {L"0x7f.1", true, L"127.0.0.1"}, {L"0.0.0.0", false, L""},
      {L"255.255.255.255", false, L""},         {L"fe80::1", false, L""},        {L"USB0", false, L""},
  };
  for (const Case& c : cases) {
    std::wstring text = c.text;
    EXPECT_EQ(ParseIPv4Address(text), c.v4) << c.text;
    if (c.v4) {
      EXPECT_EQ(text, c.rewritten);
    }
  }
}

// Without a started socket library the resolver cannot answer and the text
// decides; with it, the resolver.
TEST_F(DiscoveryTest, IPv6AddressSyntaxBeforeAndAfterTheSocketLibraryStarts) {
  struct Case {
    const wchar_t* text;
    bool byText;
    bool byResolver;
  };
  const Case cases[] = {
      {L"fe80::1", true, true},
      {L"fe80::1%3", true, true},
      {L"fe80::a:b:c:d", true, true},
      {L"1:2:3:4:5:6:7:8", true, true},
      {L"2001:db8::7", true, true},  // three colons: a global address is an address
      {L"::1", true, true},
      {L"fe80::", false, true},  // the last group is missing
      {L"::ffff:10.0.0.1", false, true},
      {L"fe80::1::2", false, false},
      {L"fe80:::1", false, false},
      {L":1::2", false, false},
      {L"1:2:3:4:5:6:7", false, false},
      {L"1:2:3:4:5:6:7:8:9", false, false},
      {L"12345::1", false, false},
      {L"fe80::g", false, false},
      {L"fe80::1%", false, false},
      {L"fe80::1%3;x", false, false},
      {L"192.168.1.20", false, false},
      {L"ｽｷｬﾅｰIPｱﾄﾞﾚｽ追加...", false, false},
      {L"USB0", false, false},
      {L"", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsIPv6Address(c.text), c.byText) << c.text;
  sockets::WinsockSession session;
  ASSERT_TRUE(session.Started());
  for (const Case& c : cases) EXPECT_EQ(IsIPv6Address(c.text), c.byResolver) << c.text;
}

TEST_F(DiscoveryTest, RecordsFromAReply) {
  uint8_t reply[80] = {};
  reply[4] = 0x20;
  reply[12] = 0x86;
  reply[15] = 200;  // more than the reply holds: the name ends with the reply
  std::memset(reply + 16, 'N', 64);
  const tagDeviceInfo device = DeviceFromReply(kDeviceChecked, L"10.0.0.7", reply);
  EXPECT_EQ(device.Kind, kDeviceChecked);
  EXPECT_EQ(DeviceAddress(device), L"10.0.0.7");
  EXPECT_EQ(device.NameLength, 200);
  EXPECT_EQ(DeviceName(device), std::wstring(64, L'N'));
  EXPECT_EQ(device.CapsValid, 0) << "a search records no capabilities";

  struct Caps {
    uint8_t caps;
    int valid, adf, duplex;
  };
  for (const Caps& c : {Caps{0x86, 1, 1, 1}, Caps{0x84, 1, 0, 0}, Caps{0x06, 0, 0, 0}, Caps{0x82, 1, 1, 0}}) {
    tagDeviceInfo d{};
    SetCapabilities(d, c.caps);
    EXPECT_EQ(d.CapsValid, c.valid) << int(c.caps);
    EXPECT_EQ(d.HasAdf, c.adf) << int(c.caps);
    EXPECT_EQ(d.HasDuplex, c.duplex) << int(c.caps);
  }
}

TEST_F(DiscoveryTest, ScannerListFileRoundTripAndDamage) {
  const std::wstring file = dir.win("scanners.dat");
  std::vector<tagDeviceInfo> devices(3);
  SetDeviceAddress(devices[0], L"10.0.0.7");
  SetDeviceAddress(devices[1], L"\\\\?\\usb#vid_1c4e&pid_0463&mi_01#6&1&0&0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
  devices[1].Kind = kDeviceUsb;
  SetDeviceAddress(devices[2], L"10.0.0.7");  // a duplicate, dropped on reading
  ASSERT_TRUE(SaveScannerList(file, devices));
  auto bytes = quorra::test::ReadBytes(dir / "scanners.dat");
  ASSERT_EQ(bytes.size(), 4 + 3 * sizeof(tagDeviceInfo));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{'D', 'L', 3, 0}));

  std::vector<tagDeviceInfo> loaded;
  ASSERT_EQ(LoadScannerList(file, loaded), ScannerListFile::kRead);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(std::memcmp(&loaded[1], &devices[1], sizeof(tagDeviceInfo)), 0);

  // Texts without a terminator end with their field; an incomplete record ends the list.
  std::memset(bytes.data() + 8, 0x41, sizeof(tagDeviceInfo) - 4);
  std::memset(bytes.data() + 4 + offsetof(tagDeviceInfo, CapsValid), 0, 12);  // the flags stay 0
  bytes.erase(bytes.end() - 10, bytes.end());
  {
    std::ofstream(dir / "scanners.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_EQ(LoadScannerList(file, loaded), ScannerListFile::kRead);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(DeviceAddress(loaded[0]).size(), 1023u);
  EXPECT_EQ(DeviceName(loaded[0]).size(), 127u);
  EXPECT_EQ(loaded[0].NameLength, 255);

  bytes[1] = 'X';
  {
    std::ofstream(dir / "scanners.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  EXPECT_EQ(LoadScannerList(file, loaded), ScannerListFile::kNone) << "a foreign file";
  EXPECT_EQ(LoadScannerList(dir.win("missing.dat"), loaded), ScannerListFile::kNone);
}

// Records the page could not have written (a kind beyond 0-2, a flag other
// than 0 or 1) are left out, and so are not written back.
TEST_F(DiscoveryTest, UnsoundScannerRecordsAreLeftOut) {
  const std::wstring file = dir.win("scanners.dat");
  struct Case {
    int32_t kind, caps, adf, duplex;
    bool kept;
  };
  const Case cases[] = {{0, 1, 1, 1, true},   {1, 0, 0, 0, true},  {2, 1, 1, 0, true},   {3, 0, 0, 0, false},
                        {-1, 0, 0, 0, false}, {0, 2, 0, 0, false}, {0, 0, -1, 0, false}, {2, 1, 1, 7, false}};
  std::vector<tagDeviceInfo> devices;
  for (const Case& c : cases) {
    tagDeviceInfo device{};
    device.Kind = c.kind;
    device.CapsValid = c.caps;
    device.HasAdf = c.adf;
    device.HasDuplex = c.duplex;
    SetDeviceAddress(device, L"10.0.0." + std::to_wstring(devices.size() + 1));
    devices.push_back(device);
  }
  ASSERT_TRUE(SaveScannerList(file, devices));
  std::vector<tagDeviceInfo> loaded;
  ASSERT_EQ(LoadScannerList(file, loaded), ScannerListFile::kRead);
  std::vector<std::wstring> kept, expected;
  for (const tagDeviceInfo& device : loaded) kept.push_back(DeviceAddress(device));
  for (size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].kept) expected.push_back(DeviceAddress(devices[i]));
  EXPECT_EQ(kept, expected);
  ASSERT_TRUE(SaveScannerList(file, loaded));
  EXPECT_EQ(quorra::test::ReadBytes(dir / "scanners.dat").size(), 4 + expected.size() * sizeof(tagDeviceInfo));
}

// An empty path names no file: nothing is read, nothing written.
TEST_F(DiscoveryTest, AnEmptyScannerListPathIsNoFile) {
  std::vector<tagDeviceInfo> devices(1);
  SetDeviceAddress(devices[0], L"10.0.0.7");
  EXPECT_FALSE(SaveScannerList(L"", devices));
  EXPECT_EQ(LoadScannerList(L"", devices), ScannerListFile::kNone);
  EXPECT_EQ(devices.size(), 1u);
  // A folder is refused as Windows refuses it, not read: no list that a save
  // may replace.
  EXPECT_EQ(LoadScannerList(platform::windowsPath(dir.path()), devices), ScannerListFile::kUnread);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SaveScannerList(platform::windowsPath(dir.path()), devices));
}

// A search whose list the disk has no room for (a file system of 16 KiB, in a
// mount namespace of the test's own): the write fails with the disk's error
// and the list found before is there, whole, with nothing beside it.
TEST_F(DiscoveryTest, AListTheDiskHasNoRoomForLeavesTheOldOneWhole) {
  const std::filesystem::path small = dir / "small";
  std::filesystem::create_directory(small);
  const std::wstring file = platform::windowsPath(small / "scanners.dat");
  std::vector<tagDeviceInfo> found(1), more(8);
  SetDeviceAddress(found[0], L"10.0.0.7");
  for (size_t i = 0; i < more.size(); ++i) SetDeviceAddress(more[i], L"10.0.1." + std::to_wstring(i + 1));
  constexpr int kNotPrepared = 100;
  Forked child([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
      return kNotPrepared;
    if (!SaveScannerList(file, found)) return 1;
    if (SaveScannerList(file, more)) return 2;
    if (GetLastError() != ERROR_DISK_FULL) return 3;
    std::vector<tagDeviceInfo> loaded;
    if (LoadScannerList(file, loaded) != ScannerListFile::kRead || loaded.size() != 1 ||
        std::memcmp(&loaded[0], &found[0], sizeof(tagDeviceInfo)) != 0)
      return 4;
    std::error_code error;  // the child throws nothing: it would go on as the test
    const std::filesystem::directory_iterator entries(small, error);
    return !error && std::distance(entries, {}) == 1 ? 0 : 5;
  });
  const int answer = child.exitCode();
  if (answer == kNotPrepared) GTEST_SKIP() << "needs a mount namespace of its own (root)";
  EXPECT_EQ(answer, 0) << "failed at step " << answer;
}

// The device with its still-image interface plugged in.
class UsbDiscovery : public DiscoveryTest {
 protected:
  void SetUp() override {
    DiscoveryTest::SetUp();
    std::filesystem::create_directories(dir / "usb");
    ASSERT_TRUE(device.plugUsb((dir / "usb").string(), 0, devsim::scanner::StillImageHandler(scanner)))
        << device.lastError();
  }
  void TearDown() override {
    device.stop();
    DiscoveryTest::TearDown();
  }
  std::vector<tagDeviceInfo> Enumerate(const std::string& ini) {
    std::ofstream(dir / "MFPCFG.INI") << ini;
    std::vector<tagDeviceInfo> found;
    const int matches = EnumUsbScanners(dir.win("MFPCFG.INI"), found);
    EXPECT_EQ(matches, static_cast<int>(found.size()));
    return found;
  }
  devsim::scanner::Scanner scanner;
  devsim::Device device;
};

TEST_F(UsbDiscovery, TheScannerInterfaceMatchesAConfiguredIdentifier) {
  const auto found = Enumerate(
      "[DeviceID]\nDeviceCount=2\nDeviceID0=USB\\VID_1111&PID_2222\n"
      "DeviceID1=usb\\vid_1c4e&pid_0463\n");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Kind, kDeviceUsb);
  EXPECT_EQ(DeviceAddress(found[0]), device.usbDevicePaths()[1]);
}

TEST_F(UsbDiscovery, NoOrEmptyIdentifiersMatchNothing) {
  for (const char* ini : {"", "[DeviceID]\nDeviceCount=0\nDeviceID0=USB\\VID_1C4E&PID_0463\n",
                          // An empty identifier would match the interface 1 of every device.
                          "[DeviceID]\nDeviceCount=1\nDeviceID0=\n",
                          // A count beyond the identifiers present reads none of the missing ones.
                          "[DeviceID]\nDeviceCount=2147483647\nDeviceID5=USB\\VID_1C4E&PID_0463\n"}) {
    EXPECT_TRUE(Enumerate(ini).empty()) << ini;
  }
}

// An MFPCFG.INI made against the list of USB identifiers, at the reader's
// 4 MB bound: a count of 100,000, 9,000 short key names (the section's key
// list, which bounds the count, holds some 8,000 of them), then key lines of
// one letter, and last the one identifier. Each of the 8,000 reads finds its
// key through the section's index of its keys, where a search of the
// section's lines took 70 ms (ten minutes for the list). The list is read in
// a child bounded in processor time, so that a slow read fails rather than
// holds the test.
TEST_F(DiscoveryTest, TheUsbIdentifiersOfAHostileConfigurationAreReadInBoundedTime) {
  std::string text = "[DeviceID]\r\nDeviceCount=100000\r\n";
  for (int i = 0; i < 9000; ++i) {
    char name[16];
    text.append(name, std::snprintf(name, sizeof name, "%x\n", i));
  }
  constexpr std::string_view kLast = "DeviceID7=usb\\vid_1c4e&pid_0463\r\n";
  while (text.size() + 2 + kLast.size() <= (4u << 20)) text += "k\n";
  std::ofstream(dir / "MFPCFG.INI", std::ios::binary) << text << kLast;
  // The reader keeps a file parsed once its last change is 100 ms old.
  struct stat st {};
  ASSERT_EQ(::stat((dir / "MFPCFG.INI").c_str(), &st), 0);
  std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::seconds(st.st_ctim.tv_sec) +
                                                                      std::chrono::nanoseconds(st.st_ctim.tv_nsec)) +
                                std::chrono::milliseconds(150));
  constexpr rlim_t kCpuSeconds = 15;  // about a second in a plain build; the margin is for the sanitizers' build
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const rlimit noCore{0, 0}, cpu{kCpuSeconds, kCpuSeconds + 1};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_CPU, &cpu);
    const bool right =
        ScannerDeviceIds(dir.win("MFPCFG.INI")) == std::vector<std::wstring>{L"USB\\VID_1C4E&PID_0463&MI_01"};
    ::_exit(right ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "stopped by signal " << WTERMSIG(status) << " (SIGXCPU: past " << kCpuSeconds
                                    << " s of processor time)";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not the one identifier";
}

// A link-local address whose text has no zone names no link: the search and
// the check pass it by instead of failing on it.
TEST_F(DiscoveryTest, ALinkLocalAddressWithoutItsZoneIsPassedBy) {
  platform::setAdapterListForTest({{"eth0", 0, IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{"fe80::1", 64}}}});
  ScannerSearch search;
  std::vector<tagDeviceInfo> found;
  uint8_t reply[80] = {};
  std::wstring address = L"fe80::2";
  EXPECT_EQ(SearchScannerIP_In_LAN_v6(search, found), 0);
  EXPECT_EQ(CheckScannerIP_v6(address, search, reply), 0);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(address, L"fe80::2");
  platform::clearAdapterListForTest();
}

// A responder on loopback that answers a request with the given bytes from
// the given address (the scanner's own, or another).
class Responder {
 public:
  Responder(const std::string& listen, const std::string& replyFrom, std::vector<uint8_t> reply)
      : listen_(AF_INET), reply_(AF_INET) {
    const auto at = quorra::NumericAddress(listen, AF_INET, kScannerPort);
    const auto from = quorra::NumericAddress(replyFrom, AF_INET, kScannerPort);
    sameSocket_ = replyFrom == listen;
    ok_ = at && from && listen_.Bind(*at) && (sameSocket_ || reply_.Bind(*from));
    thread_ = std::thread([this, reply = std::move(reply)] {
      // Until told, 3 s without a request or 30 s in all.
      const sockets::QuietLimits limits{.waitMs = 100, .quietWaits = 30, .deadline = sockets::Deadline::After(30000)};
      int quiet = 0;
      listen_.ReceiveUntilQuiet(512, limits, quiet, [&](const sockets::Arrival& request) {
        if (request.kind == sockets::Arrival::Kind::Datagram)
          (sameSocket_ ? listen_ : reply_).SendTo(reply, *request.from);
        return done_.load();
      });
    });
  }
  ~Responder() {
    done_ = true;
    thread_.join();
  }
  bool ok() const { return ok_; }

 private:
  sockets::WinsockSession session_;
  quorra::DatagramSocket listen_, reply_;
  bool ok_ = false, sameSocket_ = true;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

std::vector<uint8_t> Reply(size_t size, uint8_t caps) {
  std::vector<uint8_t> reply(size, 0);
  reply[4] = 0x20;
  if (size > 12) reply[12] = caps;
  return reply;
}

TEST_F(DiscoveryTest, TheCheckAcceptsOnlyAFullReplyFromTheAddressAsked) {
  const std::string address = devsim::testing::testAddress(2);
  const std::string other = devsim::testing::testAddress(3);
  struct Case {
    const char* what;
    std::string from;
    size_t size;
    int expected;
  };
  const Case cases[] = {
      {"the scanner's full reply", address, 80, 1},
      {"a reply of 40 bytes", address, 40, 0},
      {"a reply from another address", other, 80, 0},
  };
  for (const Case& c : cases) {
    Responder responder(address, c.from, Reply(c.size, 0x86));
    ASSERT_TRUE(responder.ok()) << c.what;
    ScannerSearch search;
    uint8_t reply[80] = {};
    EXPECT_EQ(CheckScannerIP(search, platform::fromAnsi(address), reply), c.expected) << c.what;
    if (c.expected) {
      EXPECT_EQ(reply[12], 0x86);
    }
  }
}

TEST_F(DiscoveryTest, TheCheckOfTheSimulatedScanner) {
  const std::string address = devsim::testing::testAddress(4);
  devsim::scanner::ScannerProfile profile;
  profile.name = "ORVAN SIM";
  devsim::scanner::Scanner scanner(profile);
  ASSERT_TRUE(scanner.Start(address));
  ScannerSearch search;
  uint8_t reply[80] = {};
  ASSERT_EQ(CheckScannerIP(search, platform::fromAnsi(address), reply), 1);
  const tagDeviceInfo device = DeviceFromReply(kDeviceChecked, platform::fromAnsi(address), reply);
  EXPECT_EQ(DeviceName(device), L"ORVAN SIM");
  EXPECT_EQ(reply[12], 0x86);
  scanner.Stop();
  EXPECT_EQ(CheckScannerIP(search, platform::fromAnsi(address), reply), 0) << "nobody answers";
}

TEST_F(DiscoveryTest, BroadcastAndMulticastSearchesOnALinkOfTheTestsOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  devsim::testing::NamespaceLink link("quorra", {"10.78.0.1/24"}, {"10.78.0.2/24", "fe80::2/64"});
  ASSERT_TRUE(link.ok()) << "ip netns / veth not available";

  // The scanner in its own process inside its namespace.
  ASSERT_TRUE(StartScannersInPeer(link, "10.78.0.2", {.name = "ORVAN NS", .caps = 0x82}));

  std::vector<tagDeviceInfo> v4, v6;
  int searched4 = 0, searched6 = 0, checked6 = 0;
  std::wstring typed = L"fe80::2";
  uint8_t reply[80] = {};
  {
    devsim::testing::NamespaceLink::Inside inside(link.localNs());
    ASSERT_TRUE(inside.ok());
    ScannerSearch search;
    searched4 = SearchScannerIP_In_LAN(search, v4);
    searched6 = SearchScannerIP_In_LAN_v6(search, v6);
    checked6 = CheckScannerIP_v6(typed, search, reply);
  }
  EXPECT_EQ(searched4, 1);
  ASSERT_EQ(v4.size(), 1u);
  EXPECT_EQ(v4[0].Kind, kDeviceSearched);
  EXPECT_EQ(DeviceAddress(v4[0]), L"10.78.0.2");
  EXPECT_EQ(DeviceName(v4[0]), L"ORVAN NS");
  EXPECT_EQ(searched6, 1);
  ASSERT_EQ(v6.size(), 1u);
  EXPECT_TRUE(DeviceAddress(v6[0]).starts_with(L"fe80::2%")) << "with the zone of the local link";
  EXPECT_EQ(checked6, 1);
  EXPECT_TRUE(typed.starts_with(L"fe80::2%")) << "the zone of the link that answered";
  EXPECT_EQ(reply[12], 0x82);
}

// The IPv6 search's quiet waits run over both its rounds, yet the second
// request still goes out and gets its answer before its first quiet wait.
TEST_F(DiscoveryTest, TheIPv6SearchAsksTwiceFromEachLinkLocalAddress) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  devsim::testing::NamespaceLink link("qtwice", {"10.80.0.1/24"}, {"fe80::2/64"});
  ASSERT_TRUE(link.ok()) << "ip netns / veth not available";
  devsim::scanner::Scanner scanner;
  {
    devsim::testing::NamespaceLink::Inside inside(link.peerNs());
    ASSERT_TRUE(inside.ok());
    ASSERT_TRUE(scanner.Start("fe80::2%" + link.peerIf(), true, true));
  }
  std::vector<tagDeviceInfo> found;
  {
    devsim::testing::NamespaceLink::Inside inside(link.localNs());
    ASSERT_TRUE(inside.ok());
    ScannerSearch search;
    EXPECT_EQ(SearchScannerIP_In_LAN_v6(search, found), 1);
  }
  EXPECT_EQ(found.size(), 1u);
  // The link's one link-local address asked in both rounds.
  EXPECT_TRUE(devsim::testing::eventually([&] { return scanner.StatusRequests() == 2; }))
      << scanner.StatusRequests() << " requests";
  scanner.Stop();
}

// A scanner that answers a check through one link only after the check has
// given up on it (1 s late, past its eight waits of 100 ms): the late reply,
// arriving while the check asks through the next link, is no answer
// through that link, so the check names no link the scanner is not on.
TEST_F(DiscoveryTest, ALateReplyThroughOneLinkIsNoAnswerThroughAnother) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  devsim::testing::NamespaceLink link("qlate", {"fe80::1/64"}, {"fe80::2/64"});
  ASSERT_TRUE(link.ok()) << "ip netns / veth not available";
  // A second link of the checking side, with nothing on its far end.
  const std::string in = "ip netns exec " + link.localNs() + " ";
  for (const std::string command : {"ip link add other0 type veth peer name other1", "ip link set other1 up",
                                    "ip link set other0 up", "ip addr add fe80::1/64 dev other0 nodad"})
    ASSERT_TRUE(devsim::testing::shell(in + command)) << command;
  ASSERT_EQ(devsim::awaitNetworkReady(link.localNs()), "");
  devsim::scanner::Scanner scanner;
  scanner.SetFaults({.statusLateMs = 1000});
  {
    devsim::testing::NamespaceLink::Inside inside(link.peerNs());
    ASSERT_TRUE(inside.ok());
    ASSERT_TRUE(scanner.Start("fe80::2%" + link.peerIf(), true, true));
  }
  std::wstring typed = L"fe80::2";
  int checked = 0;
  {
    devsim::testing::NamespaceLink::Inside inside(link.localNs());
    ASSERT_TRUE(inside.ok());
    platform::setAdapterListForTest({
        {link.localIf(),
         devsim::interfaceIndex(link.localIf()),
         IF_TYPE_ETHERNET_CSMACD,
         true,
         {},
         1500,
         {{"fe80::1", 64}}},
        {"other0", devsim::interfaceIndex("other0"), IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{"fe80::1", 64}}},
    });
    ScannerSearch search;
    uint8_t reply[80] = {};
    checked = CheckScannerIP_v6(typed, search, reply);
    platform::clearAdapterListForTest();
  }
  EXPECT_EQ(checked, 0);
  EXPECT_EQ(typed, L"fe80::2");
  EXPECT_EQ(scanner.StatusRequests(), 1) << "asked once, through the scanner's link";
  scanner.Stop();
}

// How long a search took, in the layer's milliseconds.
template <class Search>
ULONGLONG Timed(Search search) {
  const ULONGLONG start = GetTickCount64();
  search();
  return GetTickCount64() - start;
}

// One search round ends 2 s after its request: two rounds for each local
// address, and room for a loaded machine.
constexpr ULONGLONG kSearchBoundMs = 2 * 2000 + 3000;

// A host of the link that answers each search with 80 zero bytes every
// 50 ms, so that no wait of the search ever brings nothing: each search
// still ends within its rounds' bound and lists only the scanner that
// answered.
TEST_F(DiscoveryTest, AFloodingHostNeitherHoldsTheSearchNorJoinsTheList) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  // One address of each family on the search's side: its link's own
  // link-local one.
  devsim::testing::NamespaceLink link("qflood", {"10.78.0.1/24"}, {"10.78.0.2/24", "fe80::2/64"});
  ASSERT_TRUE(link.ok()) << "ip netns / veth not available";
  ASSERT_TRUE(StartScannersInPeer(link, "10.78.0.2", {.name = "ORVAN NS"}));
  devsim::SearchFlood::Plan zeros;
  zeros.interfaceIndex = link.peerIndex();
  zeros.datagram.assign(kStatusReplySize, 0);
  devsim::SearchFlood flood(link.peerNs(), zeros);
  ASSERT_TRUE(flood.Listening());

  std::vector<tagDeviceInfo> v4, v6;
  ULONGLONG v4Ms = 0, v6Ms = 0;
  {
    devsim::testing::NamespaceLink::Inside inside(link.localNs());
    ASSERT_TRUE(inside.ok());
    ScannerSearch search;
    v4Ms = Timed([&] { EXPECT_EQ(SearchScannerIP_In_LAN(search, v4), 1); });
    v6Ms = Timed([&] { EXPECT_EQ(SearchScannerIP_In_LAN_v6(search, v6), 1); });
  }
  const int sent = flood.Stop();
  std::cout << "[ figures ] under the flood: IPv4 search " << v4Ms << " ms, IPv6 search " << v6Ms << " ms, " << sent
            << " datagrams\n";
  EXPECT_LT(v4Ms, kSearchBoundMs);
  EXPECT_LT(v6Ms, kSearchBoundMs);
  ASSERT_EQ(v4.size(), 1u);
  EXPECT_EQ(DeviceAddress(v4[0]), L"10.78.0.2");
  EXPECT_EQ(DeviceName(v4[0]), L"ORVAN NS");
  ASSERT_EQ(v6.size(), 1u);
  EXPECT_TRUE(DeviceAddress(v6[0]).starts_with(L"fe80::2%"));
}

// A check asks once and waits eight times 100 ms at most.
constexpr ULONGLONG kCheckBoundMs = 800 + 3000;

// Junk (80 zero bytes) from another host of the link that overhears every
// request never hides the scanner, whose replies come 150 ms late (inside
// the three quiet waits that end a round): each search lists it, the checks
// of its addresses find it, and each ends within its bound.
TEST_F(DiscoveryTest, JunkFromAnotherHostHidesNoScanner) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  devsim::testing::NamespaceLink link("qjunk", {"10.85.0.1/24"}, {"10.85.0.2/24", "10.85.0.3/24", "fe80::2/64"});
  ASSERT_TRUE(link.ok()) << "ip netns / veth not available";
  ASSERT_TRUE(StartScannersInPeer(link, "10.85.0.2", {.name = "ORVAN NS"}, {.statusLateMs = 150}));
  const unsigned peerIndex = link.peerIndex();
  for (const devsim::Junk& junk : {devsim::kJunkBurst, devsim::kJunkEvery100Ms, devsim::kJunkWrongChecksums}) {
    SCOPED_TRACE(junk.what);
    devsim::SearchFlood flood(
        link.peerNs(), devsim::JunkPlan(junk, std::vector<uint8_t>(kStatusReplySize, 0), "10.85.0.3", peerIndex));
    ASSERT_TRUE(flood.Listening());
    std::vector<tagDeviceInfo> v4, v6;
    ULONGLONG v4Ms = 0, v6Ms = 0, checkMs = 0, check6Ms = 0;
    int checked = 0, checked6 = 0;
    std::wstring typed = L"fe80::2";
    {
      devsim::testing::NamespaceLink::Inside inside(link.localNs());
      ASSERT_TRUE(inside.ok());
      ScannerSearch search;
      uint8_t reply[80] = {};
      v4Ms = Timed([&] { EXPECT_EQ(SearchScannerIP_In_LAN(search, v4), 1); });
      v6Ms = Timed([&] { EXPECT_EQ(SearchScannerIP_In_LAN_v6(search, v6), 1); });
      checkMs = Timed([&] { checked = CheckScannerIP(search, L"10.85.0.2", reply); });
      check6Ms = Timed([&] { checked6 = CheckScannerIP_v6(typed, search, reply); });
    }
    const int sent = flood.Stop();
    std::cout << "[ figures ] " << junk.what << ": IPv4 search " << v4Ms << " ms, IPv6 search " << v6Ms
              << " ms, checks " << checkMs << " and " << check6Ms << " ms, " << sent << " datagrams\n";
    ASSERT_EQ(v4.size(), 1u);
    EXPECT_EQ(DeviceAddress(v4[0]), L"10.85.0.2");
    ASSERT_EQ(v6.size(), 1u);
    EXPECT_TRUE(DeviceAddress(v6[0]).starts_with(L"fe80::2%"));
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(checked6, 1);
    EXPECT_TRUE(typed.starts_with(L"fe80::2%"));
    EXPECT_LT(v4Ms, kSearchBoundMs);
    EXPECT_LT(v6Ms, kSearchBoundMs);
    EXPECT_LT(checkMs, kCheckBoundMs);
    EXPECT_LT(check6Ms, kCheckBoundMs);
  }
}

// Status replies from 1,024 addresses of the subnet, round and round: the
// search keeps 256 scanners, each once, and ends once its list is full.
TEST_F(DiscoveryTest, RepliesFromManyAddressesFillTheListOnlyToItsCap) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  devsim::testing::NamespaceLink link("qmany", {"10.79.0.1/16"}, {"10.79.0.2/16"});
  ASSERT_TRUE(link.ok()) << "ip netns / veth not available";
  // Every address of 10.79.4.0/22 is the peer's own to send from.
  ASSERT_TRUE(devsim::testing::shell("ip netns exec " + link.peerNs() + " ip route add local 10.79.4.0/22 dev lo"));
  devsim::SearchFlood flood(link.peerNs(), devsim::RepliesFromMany(Reply(kStatusReplySize, 0x86), "10.79", 1024));
  ASSERT_TRUE(flood.Listening());

  std::vector<tagDeviceInfo> found;
  ULONGLONG took = 0;
  {
    devsim::testing::NamespaceLink::Inside inside(link.localNs());
    ASSERT_TRUE(inside.ok());
    ScannerSearch search;
    took = Timed([&] { EXPECT_EQ(SearchScannerIP_In_LAN(search, found), 1); });
  }
  const int sent = flood.Stop();
  std::cout << "[ figures ] replies from many addresses: search " << took << " ms, " << found.size()
            << " scanners kept, " << sent << " replies sent\n";
  EXPECT_LT(took, kSearchBoundMs);
  ASSERT_EQ(found.size(), 256u);
  std::set<std::wstring> addresses;
  for (const tagDeviceInfo& device : found) {
    addresses.insert(DeviceAddress(device));
    EXPECT_TRUE(DeviceAddress(device).starts_with(L"10.79.")) << DeviceAddress(device);
  }
  EXPECT_EQ(addresses.size(), found.size()) << "each address once";
}

}  // namespace
