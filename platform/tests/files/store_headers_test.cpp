// Every text store of the machine state under every form of its header: a
// store whose header has CR LF line ends, a BOM, a trailing blank or a newer
// version reads, and one write through the store's own interface keeps its
// other records, those this version does not know included; a file that is
// not the store (another store's header, garbage, binary) or holds more
// records or fields than the stores' bounds is never written over.
#include "scoped_machine.h"

#include "../../src/files/store_text.h"
#include "../../src/icmp_arp/echo_hosts.h"

#include <platform/adapters.h>
#include <platform/echo.h>
#include <platform/files.h>
#include <platform/pnp.h>
#include <platform/services.h>
#include <platform/spooler.h>
#include <platform/system.h>
#include <platform/utf8.h>
#include <platform/wifi.h>
#include <platform/window_manager.h>
#include <win/files.h>
#include <win/iphlpapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each entry is checked against every header variant. The store is read once through `seen`. If it
// has a `write`, that write is made once and the file is then searched for every `kept` fragment.
struct Store {
  const char* file;     // in the machine-state folder
  const char* name;     // the header's name
  std::string records;  // after the header, LF line ends
  // Whether the store's reader sees the first of `records`.
  std::function<bool()> seen;
  // One write through the store's interface (none for a store the layer only reads).
  std::function<bool()> write;
  // What the file holds after the write besides the header: the other
  // records, what this version does not know, and the write's own.
  std::vector<std::string> kept;
};

// Builds a dynamic ARP row for interface `index` at `address`. Every row gets the same six
// physical bytes, which the write's kept line shows as twelve hex digits.
MIB_IPNETROW arpRow(DWORD index, const char* address) {
  MIB_IPNETROW row{};
  row.dwIndex = index;
  row.dwPhysAddrLen = 6;
  const BYTE mac[6] = {0x00, 0x80, 0x77, 0x10, 0x20, 0x02};
  std::copy(mac, mac + 6, row.bPhysAddr);
  // inet_addr gives the address in network byte order, the order dwAddr holds.
  row.dwAddr = inet_addr(address);
  row.dwType = MIB_IPNET_TYPE_DYNAMIC;
  return row;
}

// Reads the whole ARP table in two calls. The first call, with no buffer, must answer
// ERROR_INSUFFICIENT_BUFFER with the needed size. Any other answer, or a failing second call,
// yields an empty vector.
std::vector<MIB_IPNETROW> arpTable() {
  ULONG size = 0;
  if (GetIpNetTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER) return {};
  // A DWORD buffer keeps the table aligned for its DWORD fields, and the extra element covers a
  // size that is not a multiple of four.
  std::vector<DWORD> buffer(size / sizeof(DWORD) + 1);
  auto* table = reinterpret_cast<PMIB_IPNETTABLE>(buffer.data());
  if (GetIpNetTable(table, &size, FALSE) != NO_ERROR) return {};
  // Copies the dwNumEntries rows out, so the result outlives the buffer.
  return {table->table, table->table + table->dwNumEntries};
}

// Builds the stores afresh on each call. Their records mix lines each store knows with fields and
// record kinds it does not.
std::vector<Store> stores() {
  using namespace platform;
  // Kept entries are fragments rather than whole lines, so only the pieces checked must survive as
  // written. Unknown trailing fields such as duplex and theme, and the whole unknown tray record,
  // must still be in the rewritten file.
  return {
      {"spooler/store",
       "ORVAN-SPOOLER",
       "printer\tname=Office\tport=USB001\tdriver=Orvan\tduplex=long-edge\n"
       "driver\tname=Orvan\tenvironment=Windows x64\tversion=3\n"
       "port\tname=USB001\tmonitor=USB Monitor\n"
       "tray\tprinter=Office\tname=Manual\n"
       "spooler\tdefault=Office\tlastjob=0\ttheme=dark\n",
       [] {
         // The store counts as seen only when both the printer record and the spooler record's
         // default were read.
         const auto now = spooler::contents();
         return now.printer(L"Office") && now.defaultPrinter == L"Office";
       },
       [] { return spooler::installPort(spooler::usbPort(L"USB002")); },
       {"printer\tname=Office\t", "\tduplex=long-edge\n", "driver\tname=Orvan\t", "port\tname=USB001\t",
        "tray\tprinter=Office\tname=Manual\n", "\ttheme=dark\n", "port\tname=USB002\t"}},
      {"pnp/devices",
       "ORVAN-PNP",
       "state\tnext=3\treenumerations=2\tseen=yes\n"
       "device\tnode=2\tid=ROOT-1\thwid=ROOT-HW\tdesc=Printer\tpresent=1\tlocation=port 1\n"
       "hub\tnode=9\tports=4\n",
       [] { return pnp::findDevice(L"ROOT-1").has_value(); },
       [] {
         // The kept text expects the new device at node 3, the state record's next value. That is
         // why the kept state fragment starts after next, which the add may change.
         pnp::Device device;
         device.instanceId = L"ROOT-2";
         device.hardwareIds = {L"ROOT-HW2"};
         return pnp::addDevice(device);
       },
       {"\treenumerations=2\tseen=yes\n", "device\tnode=2\tid=ROOT-1\t", "\tlocation=port 1\n",
        "hub\tnode=9\tports=4\n", "device\tnode=3\tid=ROOT-2\t"}},
      {"services/store",
       "ORVAN-SERVICES",
       "service\tname=Spooler\tstate=4\trecovery=restart\n"
       "service\tname=stisvc\tstate=1\n"
       "group\tname=print\n",
       [] { return services::find(L"Spooler").has_value(); },
       [] { return services::install(services::Service{L"Fax"}); },
       {"service\tname=Spooler\tstate=4\t", "\trecovery=restart\n", "service\tname=stisvc\tstate=1\t",
        "group\tname=print\n", "service\tname=Fax\t"}},
      {"ipnet/arp",
       "ORVAN-ARP",
       "2 192.168.1.9 008077102001 3 vlan=5\n"
       "route 10.0.0.0/8 2\n",
       [] { return arpTable().size() == 1; },
       [] {
         // The seeded route line is not an ARP row, so reading sees a single entry. The added row
         // must appear as its own line after both seeded lines.
         auto row = arpRow(3, "10.0.0.7");
         return CreateIpNetEntry(&row) == NO_ERROR;
       },
       {"2 192.168.1.9 008077102001 3 vlan=5\n", "route 10.0.0.0/8 2\n", "3 10.0.0.7 008077102002 3\n"}},
      {"system/settings",
       "ORVAN-SYSTEM",
       "build=19045\nedition=home\n",
       [] { return systemSettings().buildNumber == 19045; },
       [] { return setSystemSettings(SystemSettings{.buildNumber = 19045}); },
       {"build=19045\n", "edition=home\n"}},
      {"ipnet/echo-hosts",
       "ORVAN-ECHO-HOSTS",
       "192.168.1.20\n",
       [] { return echo::machineAnsweringHosts() == std::vector<std::string>{"192.168.1.20"}; },
       [] {
         // The write replaces the whole list, so the kept text is the full new body with both
         // hosts in order.
         return echo::setMachineAnsweringHosts(std::vector<std::string>{"192.168.1.20", "10.0.0.1"});
       },
       {"192.168.1.20\n10.0.0.1\n"}},
      {"ipnet/adapters",
       "ORVAN-ADAPTERS",
       "127.0.9.1/24\n",
       [] {
         // The adapters store is only read: its entry has no write and no kept text. Its seeded
         // address must be the sole address of the adapter named loopback-lan.
         const auto adapters = adapterList();
         return std::ranges::any_of(adapters, [](const Adapter& a) {
           return a.name == "loopback-lan" && a.addresses.size() == 1 && a.addresses[0].address == "127.0.9.1";
         });
       },
       nullptr,
       {}},
      {"wifi/interfaces",
       "ORVAN-WIFI",
       "I x00000000000000000000000000000000 x4f6666696365 0 x 1\n"
       "P x4f6666696365 roaming\n",
       [] {
         const auto list = wifi::interfaces();
         return list.size() == 1 && list[0].description == L"Office";
       },
       [] {
         // setInterfaces returns nothing, so the write's result comes from reading back. For a
         // refused file that read must come out false, as the test requires.
         wifi::Interface office;
         office.description = L"Office";
         wifi::setInterfaces({office});
         return wifi::interfaces().size() == 1;
       },
       {"I x00000000000000000000000000000000 x4f6666696365 0 x 1\n", "P x4f6666696365 roaming\n"}},
      {"files/pending-reboot-moves",
       "ORVAN-REBOOT-MOVES",
       "move\tfrom=C:\\\\busy.dat\tto=\tforce=1\n"
       "copy\tfrom=C:\\\\a\tto=C:\\\\b\n",
       [] { return pendingRebootMoves().size() == 1; },
       [] { return MoveFileExW(L"C:\\x.dat", L"C:\\y.dat", MOVEFILE_DELAY_UNTIL_REBOOT) != 0; },
       {"move\tfrom=C:\\\\busy.dat\tto=\tforce=1\n", "copy\tfrom=C:\\\\a\tto=C:\\\\b\n",
        "move\tfrom=C:\\\\x.dat\tto=C:\\\\y.dat\n"}},
  };
}

// A form of the header line, and whether a store under it is the store.
struct Variant {
  // Names the variant in the trace of each failing expectation.
  const char* what;
  std::function<std::string(const std::string& name, const std::string& records)> text;
  // For an unrecognised form the store must neither read it nor write over it: the file stays byte
  // for byte as made.
  bool recognised;
  // Every recognised old form is rewritten as version 1. The newer form keeps " 2\n". The value is
  // empty where no rewrite happens.
  const char* headerAfter;  // the version a rewrite writes
};

// Turns each LF into CR LF, the header's included: "a\nb\n" becomes "a\r\nb\r\n".
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Five forms must be accepted and five refused. Three of the refused ones are not the store
// (another name, no header, binary bytes); two are stores past the bounds.
const Variant kVariants[] = {
    {"LF", [](const std::string& n, const std::string& r) { return n + " 1\n" + r; }, true, " 1\n"},
    {"CR LF", [](const std::string& n, const std::string& r) { return crlf(n + " 1\n" + r); }, true, " 1\n"},
    {"BOM", [](const std::string& n, const std::string& r) { return "\xEF\xBB\xBF" + n + " 1\n" + r; }, true, " 1\n"},
    {"trailing blank", [](const std::string& n, const std::string& r) { return n + " 1 \n" + r; }, true, " 1\n"},
    {"newer", [](const std::string& n, const std::string& r) { return n + " 2\n" + r; }, true, " 2\n"},
    {"another store", [](const std::string&, const std::string& r) { return "ORVAN-REGISTRY 1\n" + r; }, false, ""},
    {"garbage", [](const std::string&, const std::string& r) { return "settings of mine\n" + r; }, false, ""},
    {"past the record bound",
     [](const std::string& n, const std::string& r) {
       std::string text = n + " 1\n" + r;
       // With the store's own records already present, adding kMaxStoreRecords more lines passes
       // the record bound by at least one.
       for (std::size_t i = 0; i < platform::detail::kMaxStoreRecords; ++i) text += "#\n";
       return text;
     },
     false, ""},
    {"past the field bound",
     [](const std::string& n, const std::string& r) {
       // One line of kMaxStoreFields tabs holds kMaxStoreFields + 1 fields, past the field bound
       // even before the other records' fields are counted.
       return n + " 1\n" + r + "#" + std::string(platform::detail::kMaxStoreFields, '\t') + "\n";
     },
     false, ""},
    {"binary",
     [](const std::string&, const std::string& r) {
       // The literal is split after "\x7F" so the hex escape does not take the following letters
       // as digits. The explicit length of 9 keeps the two NUL bytes, where a plain literal would
       // end the string.
       return std::string(
                  "\x7F"
                  "ELF\x02\x01\0\0\n",
                  9) +
              r;
     },
     false, ""},
};

using StoreHeaders = ScopedMachine;

// One trace capture per store spans all its variants, so the final check counts refusals across
// every read and write of that store.
TEST_F(StoreHeaders, EveryStoreReadsEveryFormOfItsHeaderAndNeverWritesOverAnotherFile) {
  for (const Store& store : stores()) {
    platform::trace::Capture trace;
    for (const Variant& variant : kVariants) {
      SCOPED_TRACE(std::string(store.file) + ", " + variant.what);
      // Every variant writes over the same path, so each starts from its own text, not from what
      // the previous variant's write left.
      const fs::path file = machine() / store.file;
      fs::create_directories(file.parent_path());
      const std::string before = variant.text(store.name, store.records);
      // Binary mode keeps CR LF and NUL bytes exactly as the variant made them, and trunc drops a
      // longer text left by the previous variant.
      std::ofstream(file, std::ios::binary | std::ios::trunc) << before;

      // A refused file must read as no store, so seen is false exactly when the variant is not
      // recognised.
      EXPECT_EQ(store.seen(), variant.recognised);
      if (!store.write) continue;
      // On a refused file the write must report failure instead of writing over it.
      EXPECT_EQ(store.write(), variant.recognised);
      const std::string after = readFile(file);
      if (!variant.recognised) {
        EXPECT_EQ(after, before);
        continue;
      }
      // For a CR LF, BOM or trailing-blank header the rewrite starts with the bare name and "
      // 1\n"; a version 2 header is kept as " 2\n".
      EXPECT_TRUE(after.starts_with(std::string(store.name) + variant.headerAfter)) << after;
      // Each kept fragment must appear somewhere in the rewritten file; their order is not
      // checked.
      for (const auto& part : store.kept) EXPECT_NE(after.find(part), std::string::npos) << part << " in\n" << after;
    }
    // The file refused is named in the trace once for each reason, however
    // often it was read and written.
    const std::wstring file = platform::fromUtf8((machine() / store.file).string());
    const auto lines = trace.lines();
    // Three variants are refused as not this store and two as past a bound, each both read and
    // written. Even so, each reason must name the file exactly once.
    for (const std::wstring& why :
         {L" is not a " + platform::fromUtf8(store.name) + L" store", std::wstring(L" holds more than")})
      EXPECT_EQ(std::ranges::count_if(
                    lines, [&](const std::wstring& line) { return line.find(file + why) != std::wstring::npos; }),
                1)
          << store.file << platform::toUtf8(why);
  }
}

// Earlier builds kept the Wi-Fi state without a header: it reads, and the
// next write puts it in this form.
TEST_F(StoreHeaders, TheWiFiStateAsEarlierBuildsKeptItReadsAndIsWrittenWithItsHeader) {
  const fs::path file = machine() / "wifi" / "interfaces";
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "I x00000000000000000000000000000000 x4f6666696365 1 x486f6d65 1\n"
                                           "N x486f6d65 1 7 4 1 55 x486f6d65 1\n";
  const auto before = platform::wifi::interfaces();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].description, L"Office");
  EXPECT_EQ(before[0].connectedSsid, "Home");
  ASSERT_EQ(before[0].networks.size(), 1u);
  EXPECT_EQ(before[0].networks[0].signalQuality, 55u);

  auto changed = before;
  changed[0].networks[0].signalQuality = 40;
  platform::wifi::setInterfaces(changed);
  EXPECT_TRUE(readFile(file).starts_with("ORVAN-WIFI 1\nI ")) << readFile(file);
  const auto after = platform::wifi::interfaces();
  ASSERT_EQ(after.size(), 1u);
  ASSERT_EQ(after[0].networks.size(), 1u);
  EXPECT_EQ(after[0].networks[0].signalQuality, 40u);
}

}  // namespace
