// Fennix in real X windows, loaded by a fax driver's host (programs/fax-host)
// under an Xvfb of the test's own.
#include "../fax_driver.h"

#include <platform/tests/display/x_display.h>

namespace {

using namespace xtest;
using fennix::test::DriverTexts;
using fennix::test::FaxDriver;

// The display goes away while the warning of a text missing from the
// driver's INI file is up, shown as the recipients dialog starts: the box
// and the dialog end unanswered, and the host goes on and ends cleanly,
// told that the wizard ran without the user's confirmation.
TEST(WizardOnScreen, TheHostEndsCleanlyWhenTheDisplayGoesUnderTheStartUpWarning) {
  XServer server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb could not start";
  auto desktop = std::make_unique<Desktop>(server.display());
  ASSERT_NE(desktop->display(), nullptr) << server.display();
  FaxDriver driver;
  auto texts = DriverTexts();
  texts.erase(IDS_RECIPIENTS_CAPTION);
  driver.WriteTexts(texts);
  const fs::path log = driver.folder / "host.log";
  const fs::path host = fs::read_symlink("/proc/self/exe").parent_path() / "fax-host.exe";
  Process run({host.string(), (driver.folder / "Spool" / "J1Ticket.ini").string()},
              {"DISPLAY=" + server.display(), "PLATFORM_MACHINE_DIR=" + (driver.folder / "machine").string()}, log,
              {"PLATFORM_HEADLESS"});
  ASSERT_TRUE(run.started());
  ASSERT_NE(desktop->findWindow("Warning, key not found in INI file", true), 0u) << readFile(log);

  desktop.reset();
  server.stop();
  EXPECT_EQ(run.waitEnd(30s), 0) << readFile(log);
  EXPECT_NE(readFile(log).find("returned 1 result 0\n"), std::string::npos) << readFile(log);
}

}  // namespace
