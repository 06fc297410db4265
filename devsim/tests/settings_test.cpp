// "@TYV_SET" text over TCP 49999: settings applied to the blocks and read
// back by a block query, one-shot commands recorded, malformed texts refused.
#include "test_support.h"

#include <thread>

namespace devsim::test {
namespace {

class SettingText : public ::testing::Test {
 protected:
  void SetUp() override {
    address = testAddress();
    ASSERT_TRUE(device.start(address)) << device.lastError();
  }
  void TearDown() override {
    platform::clock::setStepping(false);
    platform::clock::setSpeed(1);
  }
  // Sends `text` and waits until the device has taken or refused it.
  void deliver(const std::string& text) {
    const std::size_t before = device.textsTaken() + device.textsRefused();
    ASSERT_TRUE(sendText(address, text));
    ASSERT_TRUE(device.waitForTexts(before + 1, 5000));
  }
  Block read(std::uint8_t n) {
    auto reply = queryBlock(address, n);
    Block b{};
    if (reply && reply->size() == kBlockSize) std::copy(reply->begin(), reply->end(), b.begin());
    return b;
  }
  Device device;
  std::string address;
};

struct Applied {
  const char* keyword;
  std::string value;
  std::uint8_t block, offset;
  std::vector<std::uint8_t> bytes;
};

// One row per kind of setting: choices, numbers (scaled, signed, 16 and 32
// bits), decimals, addresses, texts split over several places, bit flags.
const Applied kApplied[] = {
    {"INTRAY1SIZE", "LEGAL", 127, 45, {5}},
    {"MEDIATYPETRAY2", "ANYTYPE", 127, 50, {254}},
    {"TRAY1CUSTOMWIDTHMM", "2100", 2, 16, {0x50, 0x34, 0x03, 0x00}},  // 210000 thousandths
    {"PRIORITYTRAY", "BYPASSTRAY", 2, 5, {3}},
    {"POSITIONREGTRAY1HORIZ", "-3", 2, 32, {0xFD}},
    {"COPIES", "250", 1, 60, {250, 0}},
    {"2SIDEDPRINT", "LONGEDGE", 1, 58, {2}},
    {"LANGUAGE", "KAZAKH", 1, 56, {22}},
    {"TONERENDSETTING", "CONTINUEPRINTING", 127, 53, {0}},
    {"USBTIMEOUT", "300", 5, 8, {0x2C, 0x01}},
    {"DNSSERVERIP", "10.0.0.53", 6, 22, {10, 0, 0, 53}},
    {"DNSDOMAINNAME", "corp.example", 7, 5, {'c', 'o', 'r', 'p', '.'}},
    {"ETHERNETSPEED", "100MFULL", 5, 5, {4}},
    {"SMTPADMINEMALADDR", "someone.with.a.long.name@example.org", 42, 6, {'m', 'e', '@', 'e', 'x'}},
    {"EMAIL1JAM", "ON", 11, 5, {0x20}},
    {"PTSIZE", " 4.50", 10, 8, {18, 0, 0, 0}},
    {"PITCH", "10.00", 10, 16, {0xE8, 0x03}},
    {"SYMSET", "PC850", 10, 12, {7, 0, 0, 0}},
    {"MARKETING", "EUROPE", 127, 9, {2 << 3}},
    {"IPV6MANUALDOMAINNAME", "v6.example", 85, 6, {'v', '6', '.'}},
    {"CHANNELSET", "10", 87, 39, {11}},
    {"WPAPASS", "0123456789012345678901ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnXY", 88, 49, {'X', 'Y'}},
    {"WEPKEYID", "#3", 88, 46, {2}},
    {"ADMINACCESSCODE", "NewCode1", 5, 46, {'N', 'e', 'w', 'C', 'o', 'd', 'e', '1'}},
    {"POSITIONREGTRAY2THICKVERTSP", "-5", 72, 7, {0xFB}},
    {"MACHINETYPE", "PAAS", 72, 16, {2}},
    {"SETTINGCHARGEBIAS", "1250", 70, 52, {0xE2, 0x04}},
    {"REFILLMODESETTING", "PUREREFILL", 127, 54, {1}},
    {"HTTPPROXPORTNO", "8080", 104, 32, {0x90, 0x1F}},
    {"HTTPPROXYHOST", std::string(104, 'h') + "proxy.example", 104, 8, {'p', 'r', 'o', 'x', 'y', '.'}},
};

TEST_F(SettingText, EachSettingIsReadBackByABlockQuery) {
  std::string text;
  for (const Applied& a : kApplied) text += tyvElement(a.keyword, a.value);
  deliver(text);
  EXPECT_EQ(device.textsTaken(), 1u);
  for (const Applied& a : kApplied) {
    const Block b = read(a.block);
    std::vector<std::uint8_t> shown(b.begin() + a.offset, b.begin() + a.offset + a.bytes.size());
    EXPECT_EQ(shown, a.bytes) << a.keyword << " = " << a.value;
  }
  EXPECT_EQ(read(127)[9] & 0x07, 0) << "MARKETING leaves the other bits of byte 9";
}

TEST_F(SettingText, StaticAddressBecomesTheReportedOneWhenDhcpIsOff) {
  deliver(tyvElement("DHCP", "OFF") + tyvElement("IPADDR", "192.168.1.20") + tyvElement("SUBNETMASK", "255.255.255.0") +
          tyvElement("GATEWAYADDR", "192.168.1.1"));
  const Block b4 = read(4);
  EXPECT_EQ(b4[63], 0);
  EXPECT_EQ(getAddress(b4, 48), "192.168.1.20");
  EXPECT_EQ(getAddress(b4, 52), "255.255.255.0");
  EXPECT_EQ(getAddress(read(5), 10), "192.168.1.1");
  EXPECT_EQ(getAddress(read(6), 10), "192.168.1.20");
}

TEST_F(SettingText, BadValuesAndUnknownKeywordsLeaveTheRestApplied) {
  const Block before = device.block(1);
  deliver(tyvElement("LANGUAGE", "") + tyvElement("COPIES", "many") + tyvElement("NOSUCHSETTING", "1") +
          tyvElement("IPADDR", "300.1.1.1") + tyvElement("AUTOCONTINUE", "ON"));
  EXPECT_EQ(device.textsTaken(), 1u);
  const Block after = read(1);
  EXPECT_EQ(after[56], before[56]) << "an empty choice changes nothing";
  EXPECT_EQ(getNumber(after, 60, 2), getNumber(before, 60, 2));
  EXPECT_EQ(after[48], 1) << "AUTOCONTINUE applied";
  ASSERT_EQ(device.applied().size(), 1u);
  EXPECT_EQ(device.applied()[0].keyword, "AUTOCONTINUE");
}

TEST_F(SettingText, OneShotCommandsAreRecordedAndActedOn) {
  const std::uint32_t total = getNumber(device.block(1), 44, 4);
  deliver(tyvElement("TESTPAGE", "CRREGTRAY1"));
  deliver(tyvElement("OUTPUTCHECKPOLYGON", "ON") + tyvElement("OUTPUTCHECKDPREVERSE", "ON"));
  deliver(tyvElement("CLEARPAPERCOUNTER", "ON"));
  auto commands = device.commands();
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0].keyword, "TESTPAGE");
  EXPECT_EQ(commands[0].value, "CRREGTRAY1");
  EXPECT_EQ(commands[0].via, Transport::Tcp);
  EXPECT_EQ(commands[3].keyword, "CLEARPAPERCOUNTER");
  EXPECT_EQ(getText(read(jobRecordBlock(3)), 6, 30), "CRREGTRAY1") << "the test page is a job";
  EXPECT_EQ(getNumber(read(1), 44, 4), total + 1);
  const Block b71 = read(71);
  EXPECT_EQ(b71[28], 3) << "polygon motor check completed";
  EXPECT_EQ(b71[31], 3) << "reverse duplex motor check completed";
  EXPECT_EQ(b71[29], 0);
}

TEST_F(SettingText, CounterClearsResetTheUnitsCountersAndLife) {
  deliver(tyvElement("CLEARFUSINGUINT", "ON") + tyvElement("CLEARPAPERCOUNTER", "OFF"));
  const Block b71 = read(71);
  EXPECT_EQ(getNumber(b71, 32, 4), 0u) << "fusing unit time";
  EXPECT_EQ(getNumber(b71, 40, 4), 0u) << "fusing unit pages";
  EXPECT_EQ(b71[7], 100);
  EXPECT_EQ(read(1)[6], 100) << "the fuser's remaining life on the status panel";
  EXPECT_NE(getNumber(b71, 60, 4), 0u) << "OFF clears nothing";
  EXPECT_EQ(device.commands().size(), 2u);
}

TEST_F(SettingText, FactoryDefaultsRestoreSettingsButKeepTheAddress) {
  deliver(tyvElement("COPIES", "7") + tyvElement("DHCP", "OFF"));
  ASSERT_EQ(getNumber(read(1), 60, 2), 7u);
  deliver(tyvElement("INITIALIZE", "ON"));
  EXPECT_EQ(getNumber(read(1), 60, 2), 1u);
  EXPECT_EQ(read(4)[63], 1);
  EXPECT_EQ(getAddress(read(4), 48), address);
}

TEST_F(SettingText, RemoteActionReportsItsOutcomeLaterAndIsAcknowledged) {
  platform::clock::setStepping(true);  // the device's 2 s round trip ends when the test says
  deliver(tyvElement("EXECUTEREFERENCE", "ON"));
  EXPECT_EQ(read(103)[60], 0) << "no outcome yet";
  platform::clock::advance(2000);
  EXPECT_TRUE(eventually([&] { return read(103)[60] == 2; })) << "succeeded";
  deliver(tyvElement("REMOTECONFIRM", "0"));
  EXPECT_EQ(read(103)[60], 0);
}

TEST_F(SettingText, OutputChecksSwitchUnitsOnAndOff) {
  deliver(tyvElement("OUTPUTCHECKFANLOW", "ON") + tyvElement("OUTPUTCHECKERASE", "ON"));
  EXPECT_EQ(device.unitsSwitchedOn(), (std::vector<std::string>{"OUTPUTCHECKFANLOW", "OUTPUTCHECKERASE"}));
  deliver(tyvElement("OUTPUTCHECKFANLOW", "OFF") + tyvElement("OUTPUTCHECKMIDDLE", "HALF"));
  EXPECT_EQ(device.unitsSwitchedOn(), (std::vector<std::string>{"OUTPUTCHECKERASE"}));
  const Block b71 = read(71);
  EXPECT_EQ(b71[26], 3) << "switching off completed";
  EXPECT_EQ(b71[20], 2) << "a value the check does not know";
}

TEST_F(SettingText, WithheldResultsLeaveTheReportBytesAlone) {
  platform::clock::setStepping(true);
  Faults faults;
  faults.serviceResultsWithheld = true;
  device.setFaults(faults);
  deliver(tyvElement("OUTPUTCHECKMAINMOTOR", "ON") + tyvElement("COMMUTEST", "ON"));
  EXPECT_EQ(device.unitsSwitchedOn(), (std::vector<std::string>{"OUTPUTCHECKMAINMOTOR"}));
  // The device runs what came due before it answers a query.
  platform::clock::advance(3000);
  EXPECT_EQ(read(71)[19], 0);
  EXPECT_EQ(read(103)[62], 0);
}

TEST_F(SettingText, ARemoteActionFailsAfterTheDelayItIsGiven) {
  platform::clock::setStepping(true);
  device.setRemoteAnswer({1, 4000});
  deliver(tyvElement("COMMUTEST", "ON"));
  platform::clock::advance(3999);
  EXPECT_EQ(read(103)[62], 0) << "still on its way";
  platform::clock::advance(1);
  EXPECT_TRUE(eventually([&] { return read(103)[62] == 1; })) << "failed";
}

TEST_F(SettingText, ClearingTheEngineMemoryClearsTheEngineCounters) {
  ASSERT_NE(getNumber(device.block(71), 56, 4), 0u);
  ASSERT_NE(getNumber(device.block(72), 48, 4), 0u);
  deliver(tyvElement("CLEARENGINEMEMORY", "ON"));
  const Block b70 = read(70), b71 = read(71), b72 = read(72);
  for (auto [block, at] :
       {std::pair{&b70, 60}, {&b71, 60}, {&b71, 32}, {&b71, 36}, {&b71, 40}, {&b71, 56}, {&b72, 48}, {&b72, 52}})
    EXPECT_EQ(getNumber(*block, at, 4), 0u) << at;
}

struct Malformed {
  const char* name;
  std::string text;
};

void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }

class MalformedText : public SettingText, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedText, IsRefusedWithoutHarmAndTheServiceAnswersOn) {
  const Block before = device.block(1);
  deliver(GetParam().text);
  EXPECT_EQ(device.textsRefused(), 1u);
  EXPECT_EQ(device.textsTaken(), 0u);
  EXPECT_TRUE(device.applied().empty());
  EXPECT_TRUE(device.commands().empty());
  EXPECT_EQ(device.block(1), before);
  deliver(tyvElement("COPIES", "3"));
  EXPECT_EQ(device.textsTaken(), 1u);
  EXPECT_EQ(getNumber(read(1), 60, 2), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedText,
    ::testing::Values(Malformed{"NoMarker", "COPIES 3"}, Malformed{"BadKeywordLength", "@TYV_SET0x6COPIES0013"},
                      Malformed{"BadValueLength", "@TYV_SET006COPIES0-13"},
                      Malformed{"EmptyKeyword", "@TYV_SET000001X"},
                      Malformed{"TruncatedValue", tyvElement("COPIES", "3") + "@TYV_SET006COPIES0053"},
                      Malformed{"TruncatedMarker", tyvElement("COPIES", "3") + "@TYV_S"},
                      Malformed{"GarbageAfterElements", tyvElement("COPIES", "3") + "junk"},
                      Malformed{"LengthBeyondText", "@TYV_SET999COPIES"},
                      Malformed{"TooLong", tyvElement("COPIES", "3") + std::string(20000, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingText, EmptyConnectionIsTakenAsAnEmptyText) {
  deliver("");
  EXPECT_EQ(device.textsTaken(), 1u);
  EXPECT_TRUE(device.applied().empty());
}

TEST_F(SettingText, SlowPeerTimesOutWithoutHoldingUpOthers) {
  platform::clock::setSpeed(20);  // the 10 s text time-out takes half a second
  int slow = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to = inet(address, kCommandPort);
  ASSERT_EQ(connect(slow, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const std::string partial = "@TYV_SET006COPIES";
  send(slow, partial.data(), partial.size(), 0);
  deliver(tyvElement("COPIES", "9"));  // another peer is served meanwhile
  EXPECT_EQ(getNumber(read(1), 60, 2), 9u);
  EXPECT_TRUE(device.waitForTexts(2, 60000)) << "the slow peer's text is given up";
  EXPECT_EQ(device.textsRefused(), 1u);
  char byte;
  EXPECT_LE(recv(slow, &byte, 1, 0), 0) << "and its connection closed";
  close(slow);
}

TEST_F(SettingText, ManyPeersAtOnceAreAllServed) {
  std::vector<std::thread> peers;
  for (int i = 0; i < 8; ++i)
    peers.emplace_back([&, i] { EXPECT_TRUE(sendText(address, tyvElement("FORMLINES", std::to_string(10 + i)))); });
  for (auto& p : peers) p.join();
  EXPECT_TRUE(device.waitForTexts(8, 5000));
  EXPECT_EQ(device.textsTaken(), 8u);
  EXPECT_GE(read(10)[18], 10);
}

}  // namespace
}  // namespace devsim::test
