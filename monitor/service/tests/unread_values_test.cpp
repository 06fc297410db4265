// Every list of every page of the sheet, configuration and service alike,
// against device values it has no entry for: the list shows no selection,
// the page is not marked for it, and when the page is sent for another
// change, nothing of that list goes out. (Maintenance, Network 3 and SP Mode
// 4 hold no lists of device values.)
#include "service_fixture.h"

#include <devsim/block.h>

namespace servicetest {
namespace {

struct Unread {
  int block, byte;
  BYTE value;           // a value the list has no entry for
  const char* keyword;  // the element that would send it
};

struct PageCase {
  ConfigPageId page;
  std::vector<Unread> unread;
};

const PageCase kPages[] = {
    {ConfigPageId::PaperInput,
     {{kStatusBlock, 45, 0xEE, "INTRAY1SIZE"},
      {kStatusBlock, 44, 0xEE, "INTRAYMSIZE"},
      {kStatusBlock, 48, 0xEE, "MEDIATYPEBP"},
      {kStatusBlock, 49, 0xEE, "MEDIATYPETRAY1"},
      {2, 5, 9, "PRIORITYTRAY"},
      {2, 6, 9, "BYPASSSETTING"},
      {2, 7, 9, "SIZEDETECTERROR"}}},
    {ConfigPageId::Printer,
     {{10, 5, 5, "ORIENTATION"}, {10, 19, 9, "COURIER"}, {10, 20, 4, "WIDEA4"}, {10, 21, 4, "CRTOLF"}}},
    {ConfigPageId::System,
     {{1, 48, 4, "AUTOCONTINUE"},
      {1, 49, 4, "SUBPAPER"},
      {1, 50, 4, "BLANKPAGES"},
      {1, 51, 4, "LOWPOWERSTANDBY"},
      {1, 52, 9, "POWERSAVE"},
      {1, 56, 0, "LANGUAGE"},
      {1, 58, 7, "2SIDEDPRINT"},
      {1, 59, 4, "PRINTPSERR"},
      {45, 38, 4, "LOWHUMIDITY"},
      {kStatusBlock, 53, 4, "TONERENDSETTING"}}},
    {ConfigPageId::Network1,
     {{4, 63, 2, "DHCP"},
      {7, 56, 7, "DNSSET"},
      {7, 57, 5, "USBSERFLAG"},
      {5, 5, 9, "ETHERNETSPEED"},
      {5, 58, 3, "WIFIACTIVATED"},
      {90, 45, 4, "WIFITYPE"}}},
    {ConfigPageId::Network2, {{6, 39, 5, "SMTPAUTH"}, {82, 8, 5, "IPSECACTIVATED"}}},
    // IPv6 stays on, so that the page has its address to send.
    {ConfigPageId::IPv6, {{82, 5, 4, "IPV6DHCP"}, {82, 9, 6, "IPV6DNSMETHOD"}}},
    {ConfigPageId::Wireless,
     {{87, 38, 5, "COMMUNIMODESET"},
      {87, 40, 9, "AUTHENTICATION"},
      {88, 45, 5, "WEPKEYLEN"},
      {88, 46, 9, "WEPKEYID"},
      {88, 47, 5, "WEPFORMAT"}}},
    {ConfigPageId::SPMode1,
     {{71, 18, 4, "AUTOIP"}, {71, 16, 5, "DEBUGTOOL"}, {71, 17, 4, "AIRPRINT"}, {72, 15, 4, "DISABLEUSBPORT"}}},
    {ConfigPageId::SPMode2,
     {{39, 37, 4, "SETTINGSC559DETECTION"},
      {70, 38, 4, "SETTINGHANDINGMODE"},
      {kStatusBlock, 54, 4, "REFILLMODESETTING"}}},
    {ConfigPageId::SPMode3, {{71, 8, 5, "SETTINGEMLIFE"}, {72, 56, 4, "INRUSHCONTROL"}, {72, 57, 4, "FLICKERCONTROL"}}},
    {ConfigPageId::Remote, {{104, 34, 5, "HTTPPROXYUSE"}}},
};

class UnreadValues : public ServiceTest {
 protected:
  void PrepareDevice(devsim::Device& dev) override {
    for (const PageCase& page : kPages)
      for (const Unread& u : page.unread)
        dev.editBlock(static_cast<std::uint8_t>(u.block), [&](devsim::Block& b) { b[u.byte] = u.value; });
    dev.editBlock(1, [](devsim::Block& b) { b[57] = 1; });   // access protection: the IPsec list is offered
    dev.editBlock(72, [](devsim::Block& b) { b[16] = 1; });  // the remote-service page is offered
    dev.editBlock(87, [](devsim::Block& b) { b[5] = 0; });   // wireless set by hand
  }
};

TEST_P(UnreadValues, ListsWithoutAnEntryForTheDeviceValueAreNeitherMarkedNorSent) {
  for (const PageCase& page : kPages) {
    SCOPED_TRACE(static_cast<int>(page.page));
    bool marked = true;
    const auto boxes = CollectMessages([&] {
      RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
        ASSERT_TRUE(ShowPage(sheet, object, page.page));
        marked = IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)) != FALSE;
        // Another change sends the page's group (each page has a value it can send).
        object.Page(page.page)->SetModified(TRUE);
        ui::click(sheet, IDOK);
      });
    });
    EXPECT_FALSE(marked);
    // Only the notice of the pages whose settings take effect on a restart.
    for (const auto& box : boxes)
      EXPECT_EQ(box.text, L"The settings will become effective after restart of the printer.");
    for (const Element& e : TakeApplied())
      for (const Unread& u : page.unread) EXPECT_NE(e.first, u.keyword) << e.second;
  }
}

INSTANTIATE_TEST_SUITE_P(Links, UnreadValues, ::testing::Values(Link::Network), LinkName);

}  // namespace
}  // namespace servicetest
