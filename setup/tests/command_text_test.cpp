/*
 * Tests of the text that carries settings to the device. Each element is "@TYV_SET", then a
 * three-digit byte count and the keyword, then a three-digit byte count and the value. NetworkText
 * and WirelessText wrap PDeviceSetting's two builders and hand back the text together with the
 * builder's result code; 12 means a parameter was refused.
 */
#include "DeviceSetting.h"
#include "Formats/DeviceFormats.h"

#include <platform/utf8.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using Params = PDeviceSetting::WirelessParams;

// The text comes back whatever the result, so a refused build shows whatever the builder left in
// it.
std::string NetworkText(const wchar_t* ip, const wchar_t* mask, const wchar_t* gateway, bool dhcp, int* result) {
  SetCommandText text;
  *result = PDeviceSetting::BuildNetworkText(ip, mask, gateway, dhcp, text);
  return std::string(text.View());
}

TEST(NetworkCommandText, DhcpOrAllFourElements) {
  int result = -1;
  // With DHCP on, only the DHCP element is built and the bad address and mask go unchecked: "DHCP"
  // is 4 bytes and "ON" is 2, giving "004DHCP002ON".
  EXPECT_EQ(NetworkText(L"bad", L"x", L"", true, &result), "@TYV_SET004DHCP002ON");
  EXPECT_EQ(result, 0);
  // With DHCP off, all four elements follow in order; the empty gateway still gets an element,
  // with the count 000.
  EXPECT_EQ(NetworkText(L"192.168.0.10", L"255.255.255.0", L"", false, &result),
            "@TYV_SET004DHCP003OFF@TYV_SET006IPADDR012192.168.0.10@TYV_SET010SUBNETMASK013255.255.255.0"
            "@TYV_SET011GATEWAYADDR000");
  EXPECT_EQ(result, 0);
  // A mask of three parts is refused with 12.
  NetworkText(L"192.168.0.10", L"255.255.255", L"", false, &result);
  EXPECT_EQ(result, 12);
  // This address with a zone, together with an empty mask, is accepted.
  NetworkText(L"fe80::1%3", L"", L"", false, &result);
  EXPECT_EQ(result, 0);
}

// Only a build with result 0 yields text; a refused one yields an empty string.
std::string WirelessText(const Params& params, int* result) {
  SetCommandText text;
  *result = PDeviceSetting::BuildWirelessText(params, text);
  return *result == 0 ? std::string(text.View()) : "";
}

TEST(WirelessCommandText, OnlyTheGivenValuesThenTheConnectionMethod) {
  int result = -1;
  const std::string tail = "@TYV_SET012CONFIGMETHOD006MANUAL@TYV_SET013NWCONNECTMODE004WIFI";
  // Default Params add only the two closing elements, the manual configuration method and the
  // Wi-Fi connection mode.
  EXPECT_EQ(WirelessText({}, &result), tail);
  // Empty and null fields add no element; the value count includes the space, so "secret pass"
  // gets 011.
  Params all{L"Home", L"INFRASTRUCTURE", L"WPA2PSK", L"AES", L"secret pass", L"", nullptr, L"", L""};
  EXPECT_EQ(WirelessText(all, &result),
            "@TYV_SET007SSIDSET004Home@TYV_SET014COMMUNIMODESET014INFRASTRUCTURE@TYV_SET014AUTHENTICATION007WPA2PSK"
            "@TYV_SET010ENCRYPTION003AES@TYV_SET007WPAPASS011secret pass" +
                tail);
}

TEST(WirelessCommandText, WepKeyIdIsNumberedAndChecked) {
  struct Case {
    const wchar_t* id;
    int result;
    std::string element;
  } cases[] = {
      {L"3", 0, "@TYV_SET008WEPKEYID002#3"},
      {L"#3", 0, "@TYV_SET008WEPKEYID002#3"},
      {L"0", 0, "@TYV_SET008WEPKEYID002#0"},
      {L"4", 0, "@TYV_SET008WEPKEYID002#4"},
      {L"x", 0, "@TYV_SET008WEPKEYID002#x"},
      {L" +2", 0, "@TYV_SET008WEPKEYID004# +2"},
      {L"5", 12, ""},
      {L"-1", 12, ""},
  };
  // The id gets one "#" in front unless it already has one. 0 to 4 and text that is not a number
  // pass as written, while 5 and -1 are refused.
  for (const Case& c : cases) {
    Params params;
    params.wepKeyId = c.id;
    int result = -1;
    const std::string text = WirelessText(params, &result);
    EXPECT_EQ(result, c.result) << platform::toUtf8(c.id);
    if (c.result == 0) {
      // Position 0 means the key id element opens the text.
      EXPECT_EQ(text.find(c.element), 0u) << platform::toUtf8(c.id);
    }
  }
}

// The SSID may be up to 32 characters, the passphrase up to 64 and the WEP key up to 26; one
// character more is refused with 12.
TEST(WirelessCommandText, LengthLimitsOfNameAndSecrets) {
  struct Case {
    Params params;
    int result;
  };
  const std::wstring n32(32, L'n'), n33(33, L'n'), p64(64, L'p'), p65(65, L'p'), k26(26, L'k'), k27(27, L'k');
  Case cases[] = {
      {{.ssid = n32.c_str()}, 0},           {{.ssid = n33.c_str()}, 12},  {{.wpaPassphrase = p64.c_str()}, 0},
      {{.wpaPassphrase = p65.c_str()}, 12}, {{.wepKey = k26.c_str()}, 0}, {{.wepKey = k27.c_str()}, 12},
  };
  for (const Case& c : cases) {
    int result = -1;
    WirelessText(c.params, &result);
    EXPECT_EQ(result, c.result);
  }
  // A value the device's element cannot carry (more than 999 bytes) is refused, not cut.
  const std::wstring huge(1000, L'm');
  int result = -1;
  WirelessText({.communicationMode = huge.c_str()}, &result);
  EXPECT_EQ(result, 12);
}

TEST(CommandText, LengthsCountBytes) {
  SetCommandText text;
  ASSERT_TRUE(FormatSetCommand(text, L"SSIDSET", L"Caf\u00e9"));
  EXPECT_EQ(std::string(text.View()), "@TYV_SET007SSIDSET004Caf\xe9");
}

}  // namespace
