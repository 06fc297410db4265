// The session's choices that a scanner sees: the family it speaks as and how
// it takes the open-job reply.
#include "engine_fixture.h"

#include <scan_common/scan_codes.h>

namespace pellam::test {
namespace {

using devsim::scanner::ScanFaults;

class Session : public EngineTest {};

TEST_F(Session, AShortOpenJobReplyFailsTheOpen) {
  ASSERT_NO_FATAL_FAILURE(Start());
  platform::clock::setSpeed(5);  // the 2-second wait for the rest of the reply
  ScanFaults faults;
  faults.shortJobReply = true;
  scanner->SetFaults(faults);
  ASSERT_EQ(engine->OpenPort(), 0);
  EXPECT_EQ(Page(kGrey, kGlass, 0, 2, "short.tif"), scan::kScanChannel);
  EXPECT_EQ(TakeNotices().back(), (Notice{scan::kNotifyPageFailed, scan::kScanChannel}));
  EXPECT_EQ(CommandCodes(), (std::vector<int32_t>{2})) << "no parameters for a job without an id";
  EXPECT_EQ(engine->CancelJob(), scan::kScanNoJob);
}

TEST_F(Session, NamingAPortKeepsTheFamilyWhenTheTableLacksIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  engine->projects().RemoveAll();
  tagProjectInfo other = BuiltInProjects().front();
  other.id = 5;
  std::memcpy(other.tag, "XXXX", 4);
  engine->projects().Add(other);
  ASSERT_EQ(engine->SetPortName(-1, scannerAddress.c_str()), 0);
  // The status request still opens with the family's tag, which the scanner echoes.
  uint8_t status[80] = {};
  ASSERT_EQ(engine->GetStatusFromSpecialPort(status), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(status), 4), "NETD");
  ASSERT_EQ(engine->OpenPort(), 0);
  ASSERT_EQ(Page(kGrey, kGlass, 0, 2, "page.tif"), 0);
  EXPECT_EQ(scanner->Commands().front().payload.size(), 8u) << "the open-job form of the kept family";
}

}  // namespace
}  // namespace pellam::test
