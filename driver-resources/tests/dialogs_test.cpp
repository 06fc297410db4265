/*
 * Checks the dialog templates stored in the library, both as raw bytes and through the resource
 * layer's readers. The fixture's dialog() fetches one RT_DIALOG resource, checks its
 * extended-template header and parses it. Each test then compares the parsed templates with
 * kDialogs or with a list of its own: frame styles and sizes, control placement and overlap,
 * control classes, particular texts, bitmap references, and the init data that fills a combo box.
 * When a load fails, the test records the failure and gets an empty template, so later checks in
 * the loop fail instead of crashing.
 */
#include "pommel_library.h"

#include <platform/resources.h>
#include <algorithm>
#include <map>
#include <string>

namespace pommel_test {
namespace {

using platform::res::DialogItem;
using platform::res::DialogTemplate;

// Window style bits with the values of the Windows headers: child, visible, disabled and popup;
// kCaption holds both bits of the caption style, border and title bar, and kSysMenu is the system
// menu bit.
constexpr DWORD kChild = 0x40000000, kVisible = 0x10000000, kDisabled = 0x08000000, kPopup = 0x80000000;
constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;

// The kind decides which style bits FramesSizesCaptionsAndControlCounts demands: a property page
// child, a modal window with caption and system menu, or a bare popup.
enum class Kind { page, modal, popup };

// One dialog as it must be: resource number, frame kind, size in dialog units, caption text (empty
// for none) and number of controls.
struct Expected {
  int id;
  Kind kind;
  short cx, cy;
  const wchar_t* caption;
  size_t controls;
};

// Fourteen dialogs: ten pages, three modal windows and one popup. All pages share the 435 by 291
// size, and only 611 and 715 have a caption.
constexpr Expected kDialogs[] = {
    {100, Kind::page, 435, 291, L"", 53},          {200, Kind::page, 435, 291, L"", 47},
    {300, Kind::page, 435, 291, L"", 37},          {346, Kind::modal, 336, 159, L"", 22},
    {347, Kind::page, 435, 291, L"", 6},           {348, Kind::page, 435, 291, L"", 15},
    {400, Kind::page, 435, 291, L"", 45},          {600, Kind::page, 435, 291, L"", 10},
    {611, Kind::page, 435, 291, L"Debugging", 21}, {614, Kind::popup, 182, 64, L"", 1},
    {617, Kind::page, 435, 291, L"", 7},           {702, Kind::modal, 273, 195, L"", 15},
    {714, Kind::modal, 299, 220, L"", 3},          {715, Kind::page, 435, 291, L"Print Quality", 20},
};

class Dialogs : public PommelLibrary {
 protected:
  // A missing or unparsable resource fails the current test without stopping it and yields a
  // default template with no items, so the caller's loops simply find nothing.
  DialogTemplate dialog(int id) const {
    auto bytes = resource(RT_DIALOG, id);
    EXPECT_TRUE(bytes) << id;
    // Returning here keeps the header checks from reading the bytes of a resource that was not
    // found.
    if (!bytes) return {};
    // The extended template form: version 1, signature 0xFFFF.
    EXPECT_EQ(word(*bytes, 0), 1);
    EXPECT_EQ(word(*bytes, 2), 0xFFFF);
    auto parsed = platform::res::parseDialog(bytes->data(), bytes->size());
    EXPECT_TRUE(parsed) << id;
    return parsed.value_or(DialogTemplate{});
  }
  // Linear search by control number. It returns the first match or nullptr, and the pointer stays
  // valid only while the template it points into lives.
  static const DialogItem* find(const DialogTemplate& d, WORD id) {
    auto it = std::ranges::find(d.items, id, &DialogItem::id);
    return it == d.items.end() ? nullptr : &*it;
  }
};

// For each row of kDialogs, compares size, caption, control count, font and frame style with the
// table.
TEST_F(Dialogs, FramesSizesCaptionsAndControlCounts) {
  for (const Expected& e : kDialogs) {
    SCOPED_TRACE(e.id);
    const DialogTemplate d = dialog(e.id);
    EXPECT_EQ(d.cx, e.cx);
    EXPECT_EQ(d.cy, e.cy);
    EXPECT_EQ(d.caption, e.caption);
    EXPECT_EQ(d.items.size(), e.controls);
    EXPECT_EQ(d.faceName, L"MS Sans Serif");
    EXPECT_EQ(d.pointSize, 8);
    // Each kind masks only the bits it judges. A page must be child, disabled and captioned and
    // must not be a popup. A popup must have the popup bit with visible, system menu and child all
    // clear. Bits outside the mask may take any value.
    switch (e.kind) {
      case Kind::page:
        EXPECT_EQ(d.style & (kChild | kDisabled | kCaption | kPopup), kChild | kDisabled | kCaption);
        break;
      case Kind::modal:
        EXPECT_EQ(d.style & (kPopup | kCaption | kSysMenu | kChild), kPopup | kCaption | kSysMenu);
        break;
      case Kind::popup:
        EXPECT_EQ(d.style & (kPopup | kVisible | kSysMenu | kChild), kPopup);
        break;
    }
    // The same template through the layer's typed reader.
    EXPECT_EQ(platform::res::loadDialog(module, MAKEINTRESOURCEW(e.id)), d);
  }
}

// Every control must be a visible child with a number used once in its dialog, must have a
// positive size and must fit inside its dialog's frame.
TEST_F(Dialogs, ControlsLieInsideTheirDialogWithDistinctNumbers) {
  for (const Expected& e : kDialogs) {
    SCOPED_TRACE(e.id);
    const DialogTemplate d = dialog(e.id);
    std::set<WORD> ids;
    for (const DialogItem& item : d.items) {
      SCOPED_TRACE(item.id);
      // insert reports false in .second when the number is already in the set, which catches the
      // second use.
      EXPECT_TRUE(ids.insert(item.id).second) << "number used twice";
      EXPECT_EQ(item.style & (kChild | kVisible), kChild | kVisible);
      // A combo box's height is that of its open list; its field is 12 high.
      const short height = item.className == L"ComboBox" ? 12 : item.cy;
      EXPECT_GE(item.x, 0);
      EXPECT_GE(item.y, 0);
      EXPECT_GT(item.cx, 0);
      EXPECT_GT(item.cy, 0);
      // For example, a control at x 400 with cx 35 ends at 435 and just fits a page; with cx 36 it
      // fails.
      EXPECT_LE(item.x + item.cx, d.cx);
      // Using the field height lets a combo box whose open list hangs below the frame pass.
      EXPECT_LE(item.y + height, d.cy);
    }
  }
}

// Checks each unordered pair once, since j starts after i. Pairs with a group box are skipped
// because a group box encloses other controls.
TEST_F(Dialogs, ControlsDoNotOverlapOutsideTheirGroupBoxes) {
  // The low four style bits of a Button hold its type, and 7 is the group box.
  auto isGroupBox = [](const DialogItem& item) { return item.className == L"Button" && (item.style & 0xF) == 0x7; };
  // The same 12-unit field height for combo boxes as in the placement test.
  auto bottom = [](const DialogItem& item) { return item.y + (item.className == L"ComboBox" ? 12 : item.cy); };
  for (const Expected& e : kDialogs) {
    const DialogTemplate d = dialog(e.id);
    for (size_t i = 0; i < d.items.size(); ++i)
      for (size_t j = i + 1; j < d.items.size(); ++j) {
        const DialogItem &a = d.items[i], &b = d.items[j];
        if (isGroupBox(a) || isGroupBox(b)) continue;
        // Rectangles overlap when each starts before the other ends on both axes. Edges that only
        // touch do not count: a at x 0..10 and b at x 10..20 give 10 < 10, which is false, so
        // there is no overlap.
        const bool overlap = a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < bottom(b) && b.y < bottom(a);
        EXPECT_FALSE(overlap) << e.id << ": " << a.id << " and " << b.id;
      }
  }
}

// Checks a list of controls by dialog and number. It then checks that every spin box in those
// dialogs directly follows an Edit in template order and sits on that field's right edge.
TEST_F(Dialogs, NamedControlsHaveTheirClasses) {
  struct Control {
    int dialog;
    WORD id;
    const wchar_t* className;
  };
  static constexpr Control kControls[] = {
      {100, 115, L"Edit"},
      {100, 116, L"msctls_updown32"},
      {100, 131, L"ComboBox"},
      {100, 1381, L"ListBox"},
      {200, 201, L"ComboBox"},
      {200, 212, L"ComboBox"},
      {200, 216, L"ComboBox"},
      {200, 217, L"ComboBox"},
      {200, 218, L"ComboBox"},
      {200, 1399, L"ComboBox"},
      {200, 1304, L"Edit"},
      {200, 1305, L"msctls_updown32"},
      {200, 1401, L"ListBox"},
      {300, 402, L"ComboBox"},
      {300, 403, L"ComboBox"},
      {300, 405, L"ComboBox"},
      {300, 1428, L"ComboBox"},
      {300, 1438, L"ComboBox"},
      {346, 1444, L"ComboBox"},
      {346, 1452, L"ComboBox"},
      {346, 1453, L"ComboBox"},
      {346, 1454, L"ComboBox"},
      {346, 1455, L"ComboBox"},
      {346, 1456, L"ComboBox"},
      {346, 1457, L"ComboBox"},
      {346, 1, L"Button"},
      {346, 2, L"Button"},
      {348, 1491, L"ComboBox"},
      {348, 1493, L"ComboBox"},
      {348, 1502, L"ListBox"},
      {400, 1519, L"Edit"},
      {400, 1520, L"msctls_updown32"},
      {400, 1521, L"Edit"},
      {400, 1522, L"msctls_updown32"},
      {400, 1515, L"Edit"},
      {400, 1516, L"Edit"},
      {400, 1015, L"ScrollBar"},
      {400, 1016, L"ScrollBar"},
      {400, 1017, L"ScrollBar"},
      {400, 1018, L"ScrollBar"},
      {400, 1009, L"Edit"},
      {400, 1005, L"ComboBox"},
      {400, 1467, L"ComboBox"},
      {600, 1470, L"ComboBox"},
      {611, 1525, L"ComboBox"},
      {611, 1544, L"Edit"},
      {614, 1559, L"Static"},
      {617, 1569, L"Edit"},
      {702, 300, L"Edit"},
      {702, 304, L"Edit"},
      {702, 301, L"msctls_updown32"},
      {702, 305, L"msctls_updown32"},
      {702, 302, L"Static"},
      {702, 303, L"Static"},
      {702, 310, L"Static"},
      {702, 311, L"Static"},
      {702, 308, L"Button"},
      {702, 309, L"Button"},
      {702, 1321, L"Button"},
      {702, 1512, L"Button"},
      {702, 1513, L"Button"},
      {702, 1, L"Button"},
      {702, 2, L"Button"},
      {714, 1388, L"ListBox"},
      {714, 1318, L"Button"},
      {714, 1, L"Button"},
      {715, 402, L"ComboBox"},
      {715, 405, L"ComboBox"},
  };
  // Each template is parsed once and kept, so the spin box check below covers only the dialogs
  // named in kControls.
  std::map<int, DialogTemplate> dialogs;
  for (const Control& c : kControls) {
    // contains is tested before indexing because operator[] would insert an empty template on its
    // own.
    if (!dialogs.contains(c.dialog)) dialogs[c.dialog] = dialog(c.dialog);
    const DialogItem* item = find(dialogs[c.dialog], c.id);
    // ASSERT ends the test here so a null item is never dereferenced on the next line.
    ASSERT_NE(item, nullptr) << c.dialog << "/" << c.id;
    EXPECT_EQ(item->className, c.className) << c.dialog << "/" << c.id;
  }
  // Each spin box rides on the field just before it, at its right edge.
  for (const auto& [id, d] : dialogs)
    for (size_t i = 1; i < d.items.size(); ++i)
      if (d.items[i].className == L"msctls_updown32") {
        // Starting i at 1 keeps i - 1 in range. In dialog 100, spin box 116 must come right after
        // Edit 115 and begin where it ends.
        const DialogItem& field = d.items[i - 1];
        EXPECT_EQ(field.className, L"Edit") << id;
        EXPECT_EQ(field.x + field.cx, d.items[i].x) << id;
        EXPECT_EQ(field.y, d.items[i].y) << id;
      }
}

// On page 400, five static controls must carry exactly these texts; find takes the first control
// with each number.
TEST_F(Dialogs, WatermarkLimitsAndMarksCarryTheirTexts) {
  const DialogTemplate d = dialog(400);
  const std::pair<WORD, const wchar_t*> kTexts[] = {
      {1458, L"6"}, {1459, L"300"}, {1460, L"-90"}, {1462, L"0"}, {1461, L"+90"}};
  for (const auto& [id, text] : kTexts) {
    const DialogItem* item = find(d, id);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_EQ(item->className, L"Static");
    EXPECT_EQ(item->text, text);
  }
}

// Control 1377 must be a Button on exactly the nine listed pages. Page 611 is not listed, so its
// Restore &Defaults button, checked in the debugging test, must carry another number.
TEST_F(Dialogs, RestoreDefaultsButtonOnTheNinePages) {
  const std::set<int> withButton = {100, 200, 300, 347, 348, 400, 600, 617, 715};
  for (const Expected& e : kDialogs) {
    const DialogTemplate d = dialog(e.id);
    const DialogItem* button = find(d, 1377);
    // Presence is compared with membership both ways: missing on a listed page and present on an
    // unlisted dialog both fail.
    EXPECT_EQ(button != nullptr, withButton.contains(e.id)) << e.id;
    if (button) {
      EXPECT_EQ(button->className, L"Button") << e.id;
    }
  }
}

// Finds each switch by its exact label, ampersand included, since the ampersand marks the letter
// underlined as its mnemonic.
TEST_F(Dialogs, DebuggingPageCapturesTheDriversGraphicsCalls) {
  const DialogTemplate d = dialog(611);
  static constexpr const wchar_t* kSwitches[] = {L"&TextOut(...)",
                                                 L"Stro&kePath(...)",
                                                 L"&BitBlt(...)",
                                                 L"&StretchBlt(...)",
                                                 L"StretchBlt&Rop(...)",
                                                 L"&FillPath(...)",
                                                 L"Stroke&AndFillPath(...)",
                                                 L"&Output(...)",
                                                 L"&Pixel(...)",
                                                 L"&DeviceBitmapBits(...)",
                                                 L"SetD&IBitsToDevice(...)",
                                                 L"St&retchDIB(...)",
                                                 L"Save &Capture File"};
  for (const wchar_t* text : kSwitches) {
    auto it = std::ranges::find(d.items, std::wstring(text), &DialogItem::text);
    ASSERT_NE(it, d.items.end()) << text;
    EXPECT_EQ(it->className, L"Button");
    // The low four style bits give the button type.
    EXPECT_EQ(it->style & 0xF, 0x3u) << "an automatic check box: " << text;
  }
  auto labelled = [&](const wchar_t* text) {
    return std::ranges::find(d.items, std::wstring(text), &DialogItem::text);
  };
  // These ASSERTs guard the dereference of the found item on the last line.
  ASSERT_NE(labelled(L"Compress Mode"), d.items.end());
  ASSERT_NE(labelled(L"Restore &Defaults"), d.items.end());
  EXPECT_EQ(labelled(L"Restore &Defaults")->style & 0xF, 0x0u) << "a push button";
}

// Every control of page 715 must also exist on page 300 with the same class; 300 may hold more,
// having 37 controls against 20.
TEST_F(Dialogs, PrintQualityPageUsesOnlyNumbersOfTheColourPage) {
  const DialogTemplate quality = dialog(300), printQuality = dialog(715);
  for (const DialogItem& item : printQuality.items) {
    const DialogItem* same = find(quality, item.id);
    ASSERT_NE(same, nullptr) << item.id;
    EXPECT_EQ(same->className, item.className) << item.id;
  }
}

// Needs exactly seven combo boxes but only at least seven statics, so extra labels are allowed;
// this matches the seven ComboBox entries for 346 in NamedControlsHaveTheirClasses.
TEST_F(Dialogs, ColourSettingsDialogLabelsItsSevenLists) {
  const DialogTemplate d = dialog(346);
  const auto labels = std::ranges::count(d.items, std::wstring(L"Static"), &DialogItem::className);
  EXPECT_GE(labels, 7);
  EXPECT_EQ(std::ranges::count(d.items, std::wstring(L"ComboBox"), &DialogItem::className), 7);
}

// A Static whose low five style bits equal 0xE shows a bitmap, and its text names the bitmap's
// number after a '#'. For example, "#349" gives 349, which must exist as an RT_BITMAP of the
// library.
TEST_F(Dialogs, PicturesNameBitmapsOfTheLibrary) {
  int pictures = 0;
  for (const Expected& e : kDialogs)
    for (const DialogItem& item : dialog(e.id).items)
      if (item.className == L"Static" && (item.style & 0x1F) == 0xE) {
        ++pictures;
        ASSERT_TRUE(item.text.starts_with(L"#")) << e.id << "/" << item.id;
        // stoi throws when no digits follow the '#', so such a text fails the test with an
        // exception.
        const int bitmap = std::stoi(item.text.substr(1));
        EXPECT_TRUE(resource(RT_BITMAP, bitmap)) << e.id << "/" << item.id << " shows " << bitmap;
      }
  // At least one picture must be found across all dialogs, so the loop cannot pass by checking
  // nothing.
  EXPECT_GT(pictures, 0);
}

// Reads the raw header of the first init entry, then the whole list through the parser and through
// the loader.
TEST_F(Dialogs, PageOrderListIsFilledByTheInitData) {
  auto bytes = resource(RT_DLGINIT, 100);
  ASSERT_TRUE(bytes);
  // Control, message, length with terminator, ANSI text; a zero control ends the data.
  EXPECT_EQ(word(*bytes, 0), 131);
  EXPECT_EQ(word(*bytes, 2), 0x143);
  // 17 is "Right, then Down", 16 characters, plus its terminator.
  EXPECT_EQ(dword(*bytes, 4), 17u);
  auto entries = platform::res::parseDialogInit(bytes->data(), bytes->size());
  ASSERT_TRUE(entries);
  const std::vector<std::string> expected = {"Right, then Down", "Down, then Right", "Left, then Down",
                                             "Down, then Left"};
  ASSERT_EQ(entries->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*entries)[i].controlId, 131);
    EXPECT_EQ((*entries)[i].message, 0x143);  // CB_ADDSTRING
    EXPECT_EQ((*entries)[i].text, expected[i]);
  }
  // The loader must give the same entries as the parser. A dialog without init data gives an empty
  // list rather than an error.
  EXPECT_EQ(platform::res::loadDialogInit(module, MAKEINTRESOURCEW(100)), *entries);
  EXPECT_TRUE(platform::res::loadDialogInit(module, MAKEINTRESOURCEW(200)).empty());
  // The init data exists only in the library's own language, so asking for it in US English finds
  // nothing.
  EXPECT_FALSE(resource(RT_DLGINIT, 100, kEnglishUs));
}

}  // namespace
}  // namespace pommel_test
