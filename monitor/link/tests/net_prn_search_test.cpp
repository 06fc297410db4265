#include "Src/NetPrnSearch.h"

#include "Data/LinkState.h"

#include <devsim/device.h>
#include <devsim/netns.h>
#include <platform/adapters.h>
#include <platform/ui.h>
#include <platform/utf8.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ui = platform::ui;

namespace {

// The list's rows as the dump shows them, without their positions (replies
// arrive in any order), sorted.
std::wstring Rows(const std::wstring& dump) {
  std::vector<std::wstring> rows;
  for (std::size_t at = dump.find(L"      ["); at != std::wstring::npos; at = dump.find(L"      [", at + 1)) {
    std::size_t text = dump.find(L"] ", at) + 2;
    rows.push_back(dump.substr(text, dump.find(L'\n', at) - text + 1));
  }
  std::sort(rows.begin(), rows.end());
  std::wstring joined;
  for (const auto& row : rows) joined += row;
  return joined;
}

void SetDeviceState(BYTE state) {
  UpdateTYVData([state](tagTYVData& data) { data.NormalUse[kStatusStateByte] = state; });
}

// Runs the dialog with `act` as the user, then OK; the address it chose.
std::pair<int, std::wstring> Choose(const std::function<void(HWND)>& act, std::wstring* shown = nullptr) {
  CNetPrnSearch search;
  ui::Hook user(ui::Match::dialog(IDD_NET_PRN_SEARCH), [&](HWND dialog) {
    act(dialog);
    if (shown) *shown = ui::dump(dialog);
    ui::click(dialog, IDOK);
  });
  EXPECT_EQ(search.DoModal(), IDOK);
  CString address;
  int chosen = search.GetSelectedAddress(address);
  return {chosen, static_cast<LPCWSTR>(address)};
}

// The search reads the monitored device's state and address, which each test
// sets: they are given back, with the adapters, for the next test.
class SearchTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::clearAdapterListForTest();
    SetCurrentAddressNoZone(L"");
    UpdateTYVData([](tagTYVData& data) { data = tagTYVData{}; });
  }
};

class NetPrnSearchDialog : public SearchTest {
 protected:
  void SetUp() override { platform::setAdapterListForTest({}); }  // nothing to search from
};
using NetPrnSearchOnALink = SearchTest;

TEST_F(NetPrnSearchDialog, EmptySearchFallsBackOnlyWhileTheDeviceDoesNotAnswer) {
  SetDeviceState(kStateNotAnswering);
  std::wstring shown;
  auto [chosen, address] = Choose([](HWND) {}, &shown);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(address, DefaultDeviceAddress);
  EXPECT_NE(shown.find(L"Search Network Printer"), std::wstring::npos);
  EXPECT_NE(shown.find(L"Printer Name:"), std::wstring::npos);
  EXPECT_NE(shown.find(L"IP Address:"), std::wstring::npos);

  SetDeviceState(1);
  std::tie(chosen, address) = Choose([](HWND) {});
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(address, L"");
}

TEST_F(NetPrnSearchDialog, CancelChoosesNothing) {
  SetDeviceState(kStateNotAnswering);
  CNetPrnSearch search;
  ui::Hook user(ui::Match::dialog(IDD_NET_PRN_SEARCH), [](HWND dialog) { ui::click(dialog, IDCANCEL); });
  EXPECT_EQ(search.DoModal(), IDCANCEL);
  CString address;
  EXPECT_EQ(search.GetSelectedAddress(address), 0);
}

// On a link of the test's own: two devices answer; the monitored one is
// selected when the search ends, and Update searches again.
TEST_F(NetPrnSearchOnALink, ListsTheDevicesAndSelectsTheMonitoredOne) {
  std::string result = devsim::inNetworkNamespace([]() -> std::string {
    for (const char* command :
         {"ip link set lo up", "ip link add v0 type veth peer name v1", "ip link set v0 up", "ip link set v1 up",
          "ip addr add 10.77.0.1/24 dev v0", "ip addr add 10.77.0.2/24 dev v1", "ip addr add 10.77.0.3/24 dev v1"})
      if (std::string error = devsim::runCommand(command); !error.empty()) return error;
    devsim::Profile other;
    other.modelIndex = 6;
    devsim::Device first, second(other);
    if (!first.start("10.77.0.2", devsim::kSearchService | devsim::kSearchBroadcast)) return first.lastError();
    if (!second.start("10.77.0.3", devsim::kSearchService | devsim::kSearchBroadcast)) return second.lastError();
    platform::setAdapterListForTest({{"v0", 2, IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{"10.77.0.1", 24}}}});
    SetCurrentAddressNoZone(L"10.77.0.3");
    SetDeviceState(1);

    std::wstring before, after;
    auto [chosen, address] = Choose([&](HWND dialog) {
      before = Rows(ui::dump(dialog));
      ui::click(dialog, IDC_SEARCH_UPDATE);  // empties the list and searches again
      after = Rows(ui::dump(dialog));
    });
    if (before != after) return "Update changed the rows: " + platform::toUtf8(after);
    if (before != L"VX 520DN | 10.77.0.2\nVX 520SFN | 10.77.0.3 selected\n") return "rows: " + platform::toUtf8(before);
    if (chosen != 1 || address != L"10.77.0.3") return "chose " + platform::toUtf8(address);
    return "";
  });
  if (result.starts_with(devsim::kSkip)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

}  // namespace
