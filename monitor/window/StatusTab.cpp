/*
 * The Status tab: a tree of six categories, with one list per category and only the selected one
 * visible. OnInitDialog builds each list's columns and row labels. The WM_DATA and WM_STATUS
 * handlers then read a TYVDataSnapshot and write values into those rows, so they depend on the
 * rows already existing. Selecting a category sets the shared StatusCategory and RequestID. The
 * maintenance list is emptied on each such selection and rebuilt when its data arrives.
 * OnStatusRefresh rebuilds the tree with the model's name and reselects the item that
 * StatusCategory names.
 */
#include "StatusTab.h"

#include "Joblog.h"
#include "ListView.h"
#include "MonitorGlobals.h"
#include "PaperTables.h"
#include "ResourceText.h"
#include "StatusPanelText.h"
#include "resource.h"

#include <Data/LinkState.h>

namespace {

// Every list that ShowCategoryList hides except the one it shows.
constexpr int kLists[] = {IDC_MAINTENANCE_LIST, IDC_CARTRIDGE_LIST, IDC_COUNTER_LIST,
                          IDC_INPUT_TRAY_LIST,  IDC_NETWORK_LIST,   IDC_SYSTEM_LIST};

// A category's tree text, its list, and the RequestID that selecting it sets.
struct Category {
  UINT textId;
  int list;
  int requestId;
};
// In the tree's order; StatusCategory is the index + 1.
constexpr Category kCategories[] = {
    {IDS_CARTRIDGE_CATEGORY, IDC_CARTRIDGE_LIST, 127},   {IDS_INPUT_TRAY_CATEGORY, IDC_INPUT_TRAY_LIST, 127},
    {IDS_MAINTENANCE_CATEGORY, IDC_MAINTENANCE_LIST, 5}, {IDS_SYSTEM_CATEGORY, IDC_SYSTEM_LIST, 6},
    {IDS_COUNTER_CATEGORY, IDC_COUNTER_LIST, 7},         {IDS_NETWORK_CATEGORY, IDC_NETWORK_LIST, 8}};

// A bitmap's first stored pixel (its bottom-left corner): the colour its
// picture lists take as transparent.
COLORREF firstPixel(HBITMAP bitmap, const BITMAP& info) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  // In DC coordinates the bottom-left pixel is at row bmHeight - 1.
  const COLORREF pixel = GetPixel(dc, 0, info.bmHeight - 1);
  SelectObject(dc, previous);
  DeleteDC(dc);
  return pixel;
}

// An image list from a probe bitmap: its depth, size and first pixel.
HIMAGELIST createImageList(int probeId) {
  // The probe bitmap only sets the image list's size, colour depth and background colour. It is
  // deleted afterwards and not added as a picture.
  HBITMAP probe = ::LoadBitmapW(nullptr, MAKEINTRESOURCEW(probeId));
  BITMAP info{};
  GetObjectW(probe, sizeof info, &info);
  // Any depth other than 4, 8, 16 or 24 bits per pixel is given a 32-bit list.
  const UINT depth = info.bmBitsPixel == 4    ? ILC_COLOR4
                     : info.bmBitsPixel == 8  ? ILC_COLOR8
                     : info.bmBitsPixel == 16 ? ILC_COLOR16
                     : info.bmBitsPixel == 24 ? ILC_COLOR24
                                              : ILC_COLOR32;
  HIMAGELIST list = ImageList_Create(info.bmWidth, info.bmHeight, depth | ILC_MASK, 0, 1);
  ImageList_SetBkColor(list, firstPixel(probe, info));
  DeleteObject(probe);
  return list;
}

void addPicture(HIMAGELIST list, int bitmapId) {
  HBITMAP picture = ::LoadBitmapW(nullptr, MAKEINTRESOURCEW(bitmapId));
  BITMAP info{};
  GetObjectW(picture, sizeof info, &info);
  // Each picture is masked with its own bottom-left colour, so its background shows as
  // transparent.
  ImageList_AddMasked(list, picture, firstPixel(picture, info));
  DeleteObject(picture);
}

// A picture's index in the list is its position in `pictures`.
HIMAGELIST imageListOf(int probe, std::initializer_list<int> pictures) {
  HIMAGELIST list = createImageList(probe);
  for (int id : pictures) addPicture(list, id);
  return list;
}

void attach(HWND list, HIMAGELIST images) {
  ::SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  // Without LVS_EX_SUBITEMIMAGES, pictures could appear only in column 0.
  listview::AddExtendedStyle(list, LVS_EX_SUBITEMIMAGES);
}

void itemColumns(HWND list) {
  listview::InsertColumn(list, 0, LoadText(IDS_ITEM_COLUMN), 140);
  listview::InsertColumn(list, 1, LoadText(IDS_INFORMATION), 200);
}

// Row labels go in column 0. The data handlers later fill column 1 by row number, so the order of
// `texts` fixes which value goes where.
void rows(HWND list, std::initializer_list<UINT> texts) {
  int row = 0;
  for (UINT id : texts) listview::InsertRow(list, row++, LoadText(id));
}

BlockBytes slot(const tagTYVData& data, int block) { return BlockBytes(BlockSlot(data, block), 64); }

HTREEITEM insertItem(HWND tree, HTREEITEM parent, const CString& text) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPWSTR>(text.GetString());
  return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

CString itemText(HWND tree, HTREEITEM item) {
  wchar_t text[128] = {};
  TVITEMW entry{};
  entry.mask = TVIF_TEXT | TVIF_HANDLE;
  entry.hItem = item;
  entry.pszText = text;
  // Longer item texts are cut to 127 characters.
  entry.cchTextMax = 128;
  ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry));
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStatusTab, CDialog)
ON_MESSAGE(WM_DATA_MAINTSTATUS, OnMaintenanceData)
ON_MESSAGE(WM_DATA_SYSTEM, OnSystemData)
ON_MESSAGE(WM_DATA_COUNTER, OnCounterData)
ON_MESSAGE(WM_DATA_NETSTATUS, OnNetworkData)
ON_MESSAGE(WM_STATUS_TRAYS, OnTraysChanged)
ON_MESSAGE(WM_STATUS_REFRESH, OnStatusRefresh)
ON_MESSAGE(WM_STATUS_SUPPLIES, OnSuppliesChanged)
ON_NOTIFY(TVN_SELCHANGED, IDC_STATUS_TREE, OnSelChangedCategory)
END_MESSAGE_MAP()

CStatusTab::~CStatusTab() {
  // These are the three image lists this tab creates.
  for (HIMAGELIST list : {m_imlInputTray, m_imlCartridge, m_imlMaintenance}) {
    if (list) ImageList_Destroy(list);
  }
}

BOOL CStatusTab::OnInitDialog() {
  CDialog::OnInitDialog();
  // StatusPanelWindow is set to this tab's window.
  StatusPanelWindow = m_hWnd;
  FillPaperSizeNames();

  HWND cartridge = List(IDC_CARTRIDGE_LIST);
  // Image indexes 0 to 6 are the seven bitmaps in the order given.
  m_imlCartridge = imageListOf(229, {230, 231, 232, 233, 234, 235, 229});
  attach(cartridge, m_imlCartridge);
  listview::InsertColumn(cartridge, 0, LoadText(IDS_STATUS_COLUMN), 280);
  listview::InsertColumn(cartridge, 1, LoadText(IDS_COLOR), 70);
  // Puts the colour column first on screen. Row 1 is the black cartridge, whose column 0
  // OnSuppliesChanged writes.
  listview::SetColumnOrder(cartridge, {1, 0});
  listview::InsertRow(cartridge, 0, L"", 6);
  listview::InsertRow(cartridge, 1, L"", 7);
  listview::SetCell(cartridge, 1, 1, LoadText(IDS_BLACK));

  HWND trays = List(IDC_INPUT_TRAY_LIST);
  m_imlInputTray = createImageList(203);
  // The icon takes index 0, so the bitmaps that follow start at index 1.
  ImageList_AddIcon(m_imlInputTray, ::LoadIconW(nullptr, MAKEINTRESOURCEW(307)));
  for (int id : {203, 204, 205, 206, 208, 207, 209, 210}) addPicture(m_imlInputTray, id);
  attach(trays, m_imlInputTray);
  const struct {
    UINT heading;
    int width;
  } trayColumns[] = {
      {IDS_STATUS_COLUMN, 80}, {IDS_INPUT_TRAY_COLUMN, 80}, {IDS_PAPER_SIZE_COLUMN, 100}, {IDS_PAPER_TYPE_COLUMN, 80}};
  for (int i = 0; i < 4; ++i) listview::InsertColumn(trays, i, LoadText(trayColumns[i].heading), trayColumns[i].width);

  itemColumns(List(IDC_NETWORK_LIST));
  rows(List(IDC_NETWORK_LIST), {IDS_DEVICE_NAME, IDS_COMMENT, IDS_IP_ADDRESS, IDS_SUBNET_MASK, IDS_MAC_ADDRESS,
                                IDS_IPV6_DHCP, IDS_IPV6_STATELESS, IDS_IPV6_LINK_LOCAL});
  itemColumns(List(IDC_COUNTER_LIST));
  rows(List(IDC_COUNTER_LIST), {IDS_TOTAL, IDS_DUPLEX_COUNTER});
  itemColumns(List(IDC_SYSTEM_LIST));
  listview::RemoveExtendedStyle(List(IDC_SYSTEM_LIST), LVS_EX_GRIDLINES);
  // Rows 0 to 2 are fixed. The language rows from row 3 on are added by ShowCategoryList.
  rows(List(IDC_SYSTEM_LIST), {IDS_MODEL_NAME, IDS_SYSTEM_VERSION, IDS_MEMORY_SIZE});
  // 0 stands for zero language rows, which matches the list as it is built here.
  m_nShownPDLMenu = 0;

  BuildTree(L"");
  // An empty text matches no category, so the cartridge list is shown first.
  ShowCategoryList(L"");
  return TRUE;
}

void CStatusTab::BuildTree(const CString& rootText) {
  HWND tree = List(IDC_STATUS_TREE);
  ::SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  m_root = insertItem(tree, TVI_ROOT, rootText);
  for (std::size_t i = 0; i < m_items.size(); ++i)
    m_items[i] = insertItem(tree, m_root, LoadText(kCategories[i].textId));
  ::SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(m_root));
}

void CStatusTab::MarkItem(HTREEITEM item) {
  ::SendMessageW(List(IDC_STATUS_TREE), TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item));
}

void CStatusTab::ShowCategoryList(const CString& text) {
  // Text that matches no category, such as the root's, shows the cartridge list.
  int shown = IDC_CARTRIDGE_LIST;
  for (const Category& category : kCategories) {
    if (text == LoadText(category.textId)) shown = category.list;
  }
  if (shown == IDC_SYSTEM_LIST) {
    const int menu = TYVDataSnapshot().NormalUse[kStatusPdlMenuByte];
    if (menu != m_nShownPDLMenu) {
      HWND system = List(IDC_SYSTEM_LIST);
      // Rows are removed from the bottom up so that each deletion leaves the lower indexes in
      // place. For menu 2, rows 3 to 5 become PCL 5e, PCL XL and PS3; for menu 1 only the first
      // two are added.
      for (int row = 5; row >= 3; --row) listview::DeleteRow(system, row);
      m_nShownPDLMenu = menu;
      const UINT languages[] = {IDS_PCL5E, IDS_PCLXL, IDS_PS3};
      for (int i = 0; i < LanguageRowCount(menu); ++i) listview::InsertRow(system, 3 + i, LoadText(languages[i]));
    }
  }
  for (int list : kLists) ::ShowWindow(List(list), list == shown ? SW_SHOW : SW_HIDE);
}

void CStatusTab::OnSelChangedCategory(NMHDR*, LRESULT* result) {
  HWND tree = List(IDC_STATUS_TREE);
  const auto item = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  const CString text = itemText(tree, item);
  ShowCategoryList(text);
  MarkItem(item);
  // The root and any unknown text leave both values at 0.
  StatusCategory = 0;
  RequestID = 0;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (text != LoadText(kCategories[i].textId)) continue;
    StatusCategory = static_cast<int>(i) + 1;
    if (kCategories[i].list == IDC_MAINTENANCE_LIST) {
      // Emptying the maintenance list lets BuildMaintenanceList rebuild it when the data for this
      // selection arrives.
      if (m_imlMaintenance) ImageList_Destroy(m_imlMaintenance);
      m_imlMaintenance = nullptr;
      listview::DeleteAllRows(List(IDC_MAINTENANCE_LIST));
      listview::DeleteColumn(List(IDC_MAINTENANCE_LIST), 1);
      listview::DeleteColumn(List(IDC_MAINTENANCE_LIST), 0);
    }
    RequestID = kCategories[i].requestId;
  }
  *result = 0;
}

void CStatusTab::BuildMaintenanceList() {
  const tagTYVData data = TYVDataSnapshot();
  // When byte 8 of block 71 is 0, nothing is built and OnMaintenanceData finds no rows.
  if (slot(data, 71)[8] == 0) return;
  HWND list = List(IDC_MAINTENANCE_LIST);
  if (listview::RowCount(list) > 0) return;  // built by an earlier answer to the same selection
  m_imlMaintenance = imageListOf(229, {229, 242, 243, 244, 245, 246, 247});
  attach(list, m_imlMaintenance);
  listview::InsertColumn(list, 0, LoadText(IDS_STATUS_COLUMN), 250);
  listview::InsertColumn(list, 1, LoadText(IDS_ITEM_COLUMN), 100);
  listview::SetColumnOrder(list, {1, 0});
  // Row 0 has a blank label. Rows 1 to 3 are the three parts, with their names in column 1.
  listview::InsertRow(list, 0, L"", 0);
  const UINT parts[] = {IDS_FUSER_UNIT, IDS_TRANSFER_ROLLER_UNIT, IDS_FEED_ROLLER_UNIT};
  for (int i = 0; i < 3; ++i) {
    listview::InsertRow(list, i + 1, L"", 10);
    listview::SetCell(list, i + 1, 1, LoadText(parts[i]));
  }
}

LRESULT CStatusTab::OnMaintenanceData(WPARAM, LPARAM) {
  BuildMaintenanceList();
  HWND list = List(IDC_MAINTENANCE_LIST);
  if (listview::RowCount(list) == 0) return 0;
  listview::SetCell(list, 0, 0, L"", 0);
  const tagTYVData data = TYVDataSnapshot();
  // Bytes 6, 7 and 20 of block 1 feed rows 1 to 3. A value of 10 in byte 6, for example, gives row
  // 1 the replace-soon text with picture 2.
  const int lifeBytes[] = {6, 7, 20};
  for (int i = 0; i < 3; ++i) {
    const PanelCell cell = MaintenanceLife(slot(data, 1)[lifeBytes[i]]);
    listview::SetCell(list, i + 1, 0, cell.text, cell.picture);
  }
  return 0;
}

LRESULT CStatusTab::OnSystemData(WPARAM, LPARAM) {
  const tagTYVData data = TYVDataSnapshot();
  const SystemValues values = SystemStatusValues(slot(data, 1), slot(data, 36), slot(data, 37), slot(data, 38),
                                                 slot(data, 44), data.ModelIndex);
  HWND list = List(IDC_SYSTEM_LIST);
  const CString cells[] = {values.modelName, values.systemVersion, values.memorySize, values.pcl5e, values.pclXl};
  for (int row = 0; row < 5; ++row) {
    // Rows 3 and 4 exist only when the language rows were added, so only rows already present are
    // written.
    if (row < listview::RowCount(list)) listview::SetCell(list, row, 1, cells[row]);
  }
  // The PS3 value is written only for models that show it and only when row 5 exists.
  if (values.showsPs3 && listview::RowCount(list) > 5) listview::SetCell(list, 5, 1, values.ps3);
  return 0;
}

LRESULT CStatusTab::OnCounterData(WPARAM, LPARAM) {
  const tagTYVData data = TYVDataSnapshot();
  const CounterValues values = CounterStatusValues(slot(data, 1), slot(data, 2));
  listview::SetCell(List(IDC_COUNTER_LIST), 0, 1, values.total);
  listview::SetCell(List(IDC_COUNTER_LIST), 1, 1, values.duplex);
  return 0;
}

LRESULT CStatusTab::OnNetworkData(WPARAM, LPARAM) {
  const tagTYVData data = TYVDataSnapshot();
  const NetworkValues values = NetworkStatusValues({slot(data, 4), slot(data, 6), slot(data, 44), slot(data, 45),
                                                    slot(data, 73), slot(data, 74), slot(data, 76), slot(data, 86)});
  const CString cells[] = {values.deviceName, values.comment,  values.ipAddress,        values.subnetMask,
                           values.macAddress, values.ipv6Dhcp, values.statelessAddress, values.linkLocalAddress};
  // The cells follow the order of the row labels set in OnInitDialog.
  for (int row = 0; row < 8; ++row) listview::SetCell(List(IDC_NETWORK_LIST), row, 1, cells[row]);
  return 0;
}

LRESULT CStatusTab::OnTraysChanged(WPARAM, LPARAM) {
  TVITEMW root{};
  root.mask = TVIF_TEXT | TVIF_HANDLE;
  root.hItem = m_root;
  // The tree root is renamed to the model's display name before the tray rows are rebuilt from
  // scratch.
  root.pszText = const_cast<LPWSTR>(ModelDisplayName.GetString());
  ::SendMessageW(List(IDC_STATUS_TREE), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&root));
  listview::DeleteAllRows(List(IDC_INPUT_TRAY_LIST));
  FillInputTrayList();
  return 0;
}

void CStatusTab::FillInputTrayList() {
  HWND list = List(IDC_INPUT_TRAY_LIST);
  const tagTYVData data = TYVDataSnapshot();
  const auto trays = InputTrayRows(BlockBytes(data.NormalUse, 64));
  for (int row = 0; row < static_cast<int>(trays.size()); ++row) {
    // Rows are inserted with their status in column 0, and the column order then puts the tray
    // name first on screen.
    listview::InsertRow(list, row, trays[row].status.text, trays[row].status.picture);
  }
  listview::SetColumnOrder(list, {1, 0, 2, 3});
  for (int row = 0; row < static_cast<int>(trays.size()); ++row) {
    listview::SetCell(list, row, 1, trays[row].name);
    listview::SetCell(list, row, 2, trays[row].paperSize);
    listview::SetCell(list, row, 3, trays[row].paperType);
  }
}

LRESULT CStatusTab::OnStatusRefresh(WPARAM, LPARAM) {
  BuildTree(ModelDisplayName);
  const int category = StatusCategory;
  // StatusCategory 1 to 6 selects that category's new item; any other value selects the root,
  // which shows the cartridge list.
  const HTREEITEM item = category >= 1 && category <= 6 ? m_items[category - 1] : m_root;
  MarkItem(item);
  ShowCategoryList(itemText(List(IDC_STATUS_TREE), item));
  return 0;
}

LRESULT CStatusTab::OnSuppliesChanged(WPARAM, LPARAM) {
  const tagTYVData data = TYVDataSnapshot();
  // Uses status bytes 52, 53, 54 and 42 of the current snapshot, written into the cartridge row.
  const PanelCell cell = CartridgeLevel(data.NormalUse[52], data.NormalUse[53], data.NormalUse[54], data.NormalUse[42]);
  listview::SetCell(List(IDC_CARTRIDGE_LIST), 1, 0, cell.text, cell.picture);
  return 0;
}

BOOL CStatusTab::PreTranslate(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    if (msg->wParam == VK_TAB) {
      // Tab moves the focus to the About button and is consumed here.
      FocusAboutButton();
      return TRUE;
    }
    // Return is passed on as Tab.
    if (msg->wParam == VK_RETURN) msg->wParam = VK_TAB;
    // Escape is left unhandled here, so the base's PreTranslate never sees it.
    if (msg->wParam == VK_ESCAPE) return FALSE;
  }
  return CGuarded::PreTranslate(msg);
}
