// Minimal control classes for the UI layer's tests ("Button", "Static",
// "Edit", "SysTabControl32"), registered only where the layer has none of
// its own: just the messages and notifications the dialogs rely on, and a
// plain drawing for pictures.
#pragma once

#include <platform/ui.h>
#include <win/dialogs.h>
#include <win/resources.h>

#include <string>

namespace uitest {

void registerTestControls();

// The program's resources for the tests: dialog templates and strings.
constexpr int kSampleDialog = 100;   // OK, Cancel, an edit (id 1000), a check box (1001), a button (1002)
constexpr int kNumberDialog = 101;   // an edit (1000) for a number
constexpr int kPageOne = 110;        // caption "First"
constexpr int kPageTwo = 111;        // caption "Second"
constexpr int kPageThree = 112;      // caption "Third"
constexpr int kGreenBitmap = 120;   // 4 x 4, green
constexpr int kEditId = 1000;
constexpr int kCheckId = 1001;
constexpr int kButtonId = 1002;
void registerTestResources();

}  // namespace uitest
