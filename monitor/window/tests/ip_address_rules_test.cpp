/*
 * Checks the pure address rules behind the IP address dialog: classful default masks, dotted text,
 * MAC text padding and checking, which typed MAC texts count as an address, and how the dialog's
 * entries are refused or completed. Each test feeds free functions a table or a few inputs, so no
 * window or device is involved.
 */
#include "IPAddressRules.h"

#include "test_print.h"

#include <gtest/gtest.h>

namespace {

TEST(IPAddressRules, DefaultMasksByClass) {
  struct Case {
    DWORD address, mask;
  } cases[] = {{0x0A000001, 0xFF000000}, {0x7E000001, 0xFF000000}, {0x7F050505, 0},
               {0x80000001, 0xFFFF0000}, {0xBF000001, 0xFFFF0000}, {0xC0A80101, 0xFFFFFF00},
               {0xDF000001, 0xFFFFFF00}, {0xE0000001, 0},          {0x00000001, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetDefaultSubnetMask(c.address), c.mask) << std::hex << c.address;
  EXPECT_EQ(DottedAddress(0xC0A80114), L"192.168.1.20");
}

TEST(IPAddressRules, MacTextsAreShownAsSixPairs) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* shown;
    bool invalid;
  } cases[] = {
      {L"0123456789a", L"01-23-45-67-89-a0", false},
      {L"00-1c-4e-ab-cd-ef-12", L"00-1c-4e-ab-cd-ef", false},
      {L"001C4EABCDEF99", L"00-1C-4E-AB-CD-EF", false},
      {L"", L"00-00-00-00-00-00", false},
      {L"zz", L"00-00-00-00-00-00", true},
      {L"00:1c:4e", L"00-00-00-00-00-00", true},
  };
  // Short text is padded with zeros and long text is cut to twelve digits, so eleven digits end in
  // "a0". Empty text gives all zeros without being invalid.
  for (const auto& c : cases) {
    // Seeding the flag with the opposite of the expected value proves FormatMacText writes it in
    // both directions.
    bool invalid = !c.invalid;
    EXPECT_EQ(FormatMacText(c.typed, invalid), c.shown) << c.typed;
    EXPECT_EQ(invalid, c.invalid) << c.typed;
  }
  EXPECT_TRUE(IsWellFormedMacText(L"00-1c-4E-ab-CD-ef"));
  EXPECT_FALSE(IsWellFormedMacText(L"001c4eabcdef"));
  EXPECT_FALSE(IsWellFormedMacText(L"00-1c-4e-ab-cd-eg"));
  EXPECT_FALSE(IsWellFormedMacText(L"00-1c-4e-ab-cd-ef-"));
}

TEST(IPAddressRules, OnlyTwelveDigitsAsGivenNameAMacAddress) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* address;
  } cases[] = {
      {L"0080921a2b3c", L"00-80-92-1a-2b-3c"},
      {L"00-80-92-1A-2B-3C", L"00-80-92-1A-2B-3C"},
      {L"0", L""},
      {L"-", L""},
      {L"--", L""},
      {L"12", L""},
      {L"", L""},
      {L"0080921a2b3", L""},
      {L"0080921a2b3c4", L""},
      {L"00-80-92-1a-2b-3c-4d", L""},
      {L"0080-921a-2b3c", L""},
      {L"00:80:92:1a:2b:3c", L""},
      {L"000000000000", L""},
      {L"00-00-00-00-00-00", L""},
  };
  // Only twelve bare digits, or six pairs joined by dashes, give an address. All-zero ones give
  // empty text, just like malformed ones.
  for (const auto& c : cases) EXPECT_EQ(MacAddressOf(c.typed), c.address) << c.typed;
}

TEST(IPAddressRules, EntriesRefusedAtOnceAndCompleted) {
  EXPECT_FALSE(SetIpEntriesComplete(L"", L"10.0.0.5"));
  EXPECT_FALSE(SetIpEntriesComplete(L"00-00-00-00-00-00", L"10.0.0.5"));
  EXPECT_FALSE(SetIpEntriesComplete(L"00-1C-4E-AB-CD-EF", L"0.0.0.0"));
  EXPECT_TRUE(SetIpEntriesComplete(L"00-1C-4E-AB-CD-EF", L"10.0.0.5"));

  EXPECT_TRUE(IsReservedDeviceAddress(L"127.0.0.1"));
  EXPECT_TRUE(IsReservedDeviceAddress(L"255.255.255.255"));
  EXPECT_FALSE(IsReservedDeviceAddress(L"127.5.5.5"));

  SetIpEntries tenNet{0x0A000005, 0, 0};
  EXPECT_TRUE(CompleteSetIpEntries(tenNet));
  EXPECT_EQ(tenNet.mask, 0xFF000000u);
  EXPECT_EQ(tenNet.gateway, 0x0A000005u);

  SetIpEntries loopbackNet{0x7F050505, 0, 0};
  EXPECT_TRUE(CompleteSetIpEntries(loopbackNet));
  EXPECT_EQ(loopbackNet.mask, 0u);

  SetIpEntries outside{0xC0A80114, 0xFFFFFF00, 0xC0A80201};
  EXPECT_FALSE(CompleteSetIpEntries(outside));
  SetIpEntries inside{0xC0A80114, 0, 0xC0A801FE};
  EXPECT_TRUE(CompleteSetIpEntries(inside));
}

}  // namespace
