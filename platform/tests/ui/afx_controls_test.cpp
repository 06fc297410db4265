// The framework's control classes over the layer's controls: bound with
// DDX_Control, driven by the program and by the scripted user.
#include "test_resources.h"

#include <gtest/gtest.h>
#include <platform/window_manager.h>
#include <win/afxwin.h>

using namespace uitest;
namespace ui = platform::ui;

namespace {

// Child ids the controls dialog resource must carry; DDX_Control binds each object to the child
// with that id.
constexpr int kCombo = 1010, kView = 1011, kTab = 1012, kAddress = 1013, kOwnerDrawn = 1014;

// A button that draws itself: a filled rectangle.
class CSwatchButton : public CButton {
 public:
  int draws = 0;
  RECT drawn{};
  // Runs when the framework passes the owner-drawn button's drawing to its object. It counts the
  // call, keeps the rectangle and fills it with green through a CDC wrapped around the given HDC.
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    ++draws;
    drawn = item->rcItem;
    CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, RGB(0, 128, 0));
  }
};

class CControlsDialog : public CDialog {
 public:
  CControlsDialog() : CDialog(kControlsDialog) {}
  CComboBox m_combo;
  CListCtrl m_view;
  CTabCtrl m_tab;
  CIPAddressCtrl m_address;
  CSwatchButton m_swatch;
  CEdit m_edit;
  int m_nPaper = 0;
  int selectionChanges = 0;

 protected:
  // On the first exchange, each DDX_Control attaches its object to the existing child. DDX_CBIndex
  // loads m_nPaper into the combo's selection and, when saving, reads the selection back into
  // m_nPaper.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kCombo, m_combo);
    DDX_Control(dx, kView, m_view);
    DDX_Control(dx, kTab, m_tab);
    DDX_Control(dx, kAddress, m_address);
    DDX_Control(dx, kOwnerDrawn, m_swatch);
    DDX_Control(dx, kEditId, m_edit);
    DDX_CBIndex(dx, kCombo, m_nPaper);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();  // binds the controls
    for (LPCWSTR name : {L"Letter", L"A4", L"Legal"}) m_combo.AddString(name);
    m_view.InsertColumn(0, L"Name", LVCFMT_LEFT, 80);
    m_view.InsertColumn(1, L"Number", LVCFMT_LEFT, 80);
    m_view.InsertItem(0, L"Office");
    m_view.InsertItem(1, L"Home");
    m_view.SetItemText(1, 1, L"555-0100");
    m_view.SetItemData(1, 42);
    m_tab.InsertItem(0, L"Address Book");
    m_tab.InsertItem(1, L"Direct Dial");
    // The exchange in OnInitDialog ran while the combo was empty, so the selection is set again
    // once the items exist.
    m_combo.SetCurSel(m_nPaper);
    return TRUE;
  }
  // Counts CBN_SELCHANGE notices routed through the message map.
  afx_msg void OnPaperChanged() { ++selectionChanges; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CControlsDialog, CDialog)
ON_CBN_SELCHANGE(kCombo, OnPaperChanged)
END_MESSAGE_MAP()

TEST(AfxControlsTest, ControlObjectsDriveTheControlsAndSeeTheUsersChoices) {
  registerTestResources();
  CControlsDialog dialog;
  ui::Hook user(ui::Match::dialog(kControlsDialog), [&](HWND hwnd) {
    EXPECT_EQ(dialog.m_combo.GetCount(), 3);
    CString text;
    dialog.m_combo.GetLBText(1, text);
    EXPECT_EQ(text, L"A4");
    EXPECT_EQ(dialog.m_combo.GetCurSel(), 0);
    dialog.m_combo.SetCurSel(1);  // the program's choice: no notice
    EXPECT_EQ(dialog.selectionChanges, 0);
    // A user's choice sends CBN_SELCHANGE, unlike SetCurSel, so the count goes from 0 to 1.
    EXPECT_TRUE(ui::userChoose(dialog.m_combo.m_hWnd, 2));
    EXPECT_EQ(dialog.selectionChanges, 1);

    EXPECT_EQ(dialog.m_view.GetItemCount(), 2);
    EXPECT_EQ(dialog.m_view.GetItemText(1, 1), L"555-0100");
    EXPECT_EQ(dialog.m_view.GetItemText(0, 0), L"Office");
    EXPECT_EQ(dialog.m_view.GetItemData(1), 42u);
    dialog.m_view.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // Starting at -1 searches from the first item and finds the selected one, 1.
    EXPECT_EQ(dialog.m_view.GetNextItem(-1, LVNI_SELECTED), 1);

    EXPECT_EQ(dialog.m_tab.GetItemCount(), 2);
    EXPECT_EQ(dialog.m_tab.GetCurSel(), 0);

    DWORD address = 0xFFFFFFFF;
    EXPECT_EQ(dialog.m_address.GetAddress(address), 0);  // blank reads 0.0.0.0
    EXPECT_EQ(address, 0u);
    dialog.m_address.SetAddress(10, 0, 0, 1);
    BYTE b1 = 0, b2 = 0, b3 = 0, b4 = 0;
    // GetAddress returns how many of the four fields are filled.
    EXPECT_EQ(dialog.m_address.GetAddress(b1, b2, b3, b4), 4);
    EXPECT_EQ(b1, 10);
    EXPECT_EQ(b4, 1);

    dialog.m_edit.LimitText(5);
    EXPECT_EQ(dialog.m_edit.GetLimitText(), 5u);
    dialog.m_edit.SetWindowText(L"abcdef");
    dialog.m_edit.SetSel(1, 3);
    int start = 0, end = 0;
    // The selection from 1 to 3 reads back unchanged.
    dialog.m_edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);

    // Paints the dialog into a memory DC; the owner-drawn button's DrawItem runs during this
    // paint.
    HDC picture = ui::render(hwnd);
    EXPECT_GT(dialog.m_swatch.draws, 0);  // the owner-drawn button's drawing came back to its object
    RECT r{};
    GetWindowRect(dialog.m_swatch.m_hWnd, &r);
    POINT at{r.left, r.top};
    ScreenToClient(hwnd, &at);
    // Samples the picture a little inside the button's top-left corner, which must show the green
    // fill.
    EXPECT_EQ(GetPixel(picture, at.x + 3 + 5, at.y + 23 + 5), RGB(0, 128, 0));
    DeleteDC(picture);
    // OK runs the saving exchange, which stores the combo's selection.
    ui::click(hwnd, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // The user's choice of index 2 reached m_nPaper through DDX_CBIndex.
  EXPECT_EQ(dialog.m_nPaper, 2);
}

TEST(AfxControlsTest, TreeAndListBoxObjectsMadeByTheProgram) {
  CWnd host;
  ASSERT_TRUE(
      host.CreateEx(0, uitest::plainWindowClass(), L"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WC_TREEVIEWW, L"", WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 150, 150), &host, 5));
  HTREEITEM group = tree.InsertItem(L"Group");
  // Images 1 and 2, under the group item.
  HTREEITEM member = tree.InsertItem(L"Member", 1, 2, group);
  EXPECT_EQ(tree.GetRootItem(), group);
  EXPECT_EQ(tree.GetChildItem(group), member);
  EXPECT_EQ(tree.GetParentItem(member), group);
  EXPECT_TRUE(tree.ItemHasChildren(group));
  EXPECT_EQ(tree.GetItemText(member), L"Member");
  EXPECT_TRUE(tree.SetItemText(member, L"Renamed"));
  EXPECT_EQ(tree.GetItemText(member), L"Renamed");
  tree.SetItemData(member, 7);
  EXPECT_EQ(tree.GetItemData(member), 7u);
  int image = 0, selected = 0;
  tree.GetItemImage(member, image, selected);
  EXPECT_EQ(image, 1);
  EXPECT_EQ(selected, 2);
  tree.Expand(group, TVE_EXPAND);
  // Masked with TVIS_EXPANDED, the state shows that the expansion took effect.
  EXPECT_TRUE(tree.GetItemState(group, TVIS_EXPANDED) & TVIS_EXPANDED);
  tree.SelectItem(member);
  EXPECT_EQ(tree.GetSelectedItem(), member);
  // Counts every item, children included.
  EXPECT_EQ(tree.GetCount(), 2u);

  CListBox list;
  ASSERT_TRUE(list.Create(L"ListBox", L"", WS_VISIBLE | LBS_NOTIFY, CRect(160, 0, 290, 150), &host, 6));
  list.AddString(L"one");
  list.AddString(L"two");
  list.SetItemData(1, 99);
  CString text;
  list.GetText(1, text);
  EXPECT_EQ(text, L"two");
  EXPECT_EQ(list.GetItemData(1), 99u);
  // A start of -1 searches from the first item.
  EXPECT_EQ(list.FindStringExact(-1, L"one"), 0);
  // Destroying the host also destroys its child controls.
  host.DestroyWindow();
}

TEST(AfxControlsTest, ToolTipsOfControlsAndOfATabsAreas) {
  registerTestResources();
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, plainWindowClass(), L"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  CButton save;
  ASSERT_TRUE(save.Create(L"Button", L"Save", WS_CHILD | WS_VISIBLE, CRect(10, 10, 80, 30), &host, 7));
  CTabCtrl tab;
  ASSERT_TRUE(tab.Create(L"SysTabControl32", L"", WS_CHILD | WS_VISIBLE, CRect(10, 40, 200, 80), &host, 8));
  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(&host, TTS_ALWAYSTIP));
  tips.Activate(TRUE);
  tips.SetDelayTime(1000);
  // A tool for a window is keyed by the owner and the control's handle, which the lookup below
  // relies on.
  ASSERT_TRUE(tips.AddTool(&save, kTipString));
  const CRect area(0, 0, 40, 20);
  // A tool for an area of the tab: the rectangle and the id 8 key it instead of a window.
  ASSERT_TRUE(tips.AddTool(&tab, kTipString, &area, 8));
  tab.SetToolTips(&tips);
  // SetToolTips hands the tooltip to the tab, and TCM_GETTOOLTIPS gives back its handle.
  EXPECT_EQ(reinterpret_cast<HWND>(tab.SendMessage(TCM_GETTOOLTIPS)), tips.m_hWnd);
  EXPECT_EQ(tips.SendMessage(TTM_GETTOOLCOUNT), 2);
  wchar_t text[64] = {};
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = host.m_hWnd;
  tool.uId = reinterpret_cast<UINT_PTR>(save.m_hWnd);
  tool.lpszText = text;
  // Fills text from the string resource registered for the Save button's tool.
  tips.SendMessage(TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, L"Saves the page");
  host.DestroyWindow();
}

}  // namespace
