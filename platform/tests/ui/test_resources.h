// The program's resources for the UI layer's tests.
#pragma once

#include <platform/resources.h>
#include <platform/ui.h>
#include <win/dialogs.h>
#include <win/resources.h>

#include <string>

namespace uitest {

constexpr int kSampleDialog = 100;    // OK, Cancel, an edit (id 1000), a check box (1001), a button (1002)
constexpr int kNumberDialog = 101;    // an edit (1000) for a number
constexpr int kPageOne = 110;         // caption "First"
constexpr int kPageTwo = 111;         // caption "Second"
constexpr int kPageThree = 112;       // caption "Third"
constexpr int kControlsDialog = 102;  // a combo (1010), list view (1011), tab (1012), IP address (1013),
                                      // owner-drawn button (1014), edit (1000)
constexpr int kGreenBitmap = 120;     // 4 x 4, green
constexpr const wchar_t* kBlueBitmapName = L"BLUEU";  // 3 x 2, blue
constexpr UINT kTipString = 130;                      // "Saves the page"
constexpr int kEditId = 1000;
constexpr int kCheckId = 1001;
constexpr int kButtonId = 1002;
void registerTestResources();
// A window class of the tests' own, painted on `background` (none when null),
// as a program registers one for a window object it then subclasses.
LPCWSTR plainWindowClass(HBRUSH background = nullptr);

}  // namespace uitest
