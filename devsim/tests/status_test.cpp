// The status the device shows: set at once, after a while, or by a print job
// that runs page by page in virtual time.
#include "test_support.h"

namespace devsim::test {
namespace {

// One table row: a condition and what the status block must then hold, namely the bytes at offsets
// 36 and 37 and the 0x70 bits of offset 43.
struct Shown {
  Condition condition;
  std::uint8_t state, subState, paperOut;
};

// Lets gtest name a failing parameter by its condition instead of dumping the struct's raw bytes.
void PrintTo(const Shown& s, std::ostream* os) { *os << conditionName(s.condition); }

class Conditions : public ::testing::TestWithParam<Shown> {};

// Each row starts a served device, so the block is read through the command port as a client would
// read it, not from the device object.
TEST_P(Conditions, AreShownInTheStatusBlock) {
  const Shown& s = GetParam();
  Device device;
  const std::string address = testAddress();
  ASSERT_TRUE(device.start(address));
  device.setCondition(Condition::TonerLow);  // what came before must not linger
  device.setCondition(s.condition);
  auto reply = queryBlock(address, kStatusBlock);
  ASSERT_TRUE(reply);
  EXPECT_EQ(static_cast<std::uint8_t>((*reply)[36]), s.state);
  EXPECT_EQ(static_cast<std::uint8_t>((*reply)[37]), s.subState);
  // Only bits 0x70 are compared. Each paper-out row expects exactly one of 0x10, 0x20 or 0x40, and
  // every other row expects none of them.
  EXPECT_EQ(static_cast<std::uint8_t>((*reply)[43]) & 0x70, s.paperOut);
  // Also checks that conditionName and conditionFromName agree on every condition in the table.
  EXPECT_EQ(conditionFromName(conditionName(s.condition)), s.condition);
}

INSTANTIATE_TEST_SUITE_P(All, Conditions,
                         ::testing::Values(Shown{Condition::WarmingUp, 2, 0, 0}, Shown{Condition::Printing, 4, 0, 0},
                                           Shown{Condition::EnergySaver, 15, 0, 0},
                                           Shown{Condition::PaperOutTray1, 35, 1, 0x20},
                                           Shown{Condition::PaperOutTray2, 35, 2, 0x40},
                                           Shown{Condition::PaperOutBypass, 35, 3, 0x10},
                                           Shown{Condition::Jam, 34, 1, 0}, Shown{Condition::TonerEmpty, 42, 1, 0},
                                           Shown{Condition::CoverOpen, 33, 0, 0}, Shown{Condition::Ready, 1, 0, 0}),
                         [](const auto& info) {
                           std::string name(conditionName(info.param.condition));
                           // Hyphens are removed because gtest test names allow only letters,
                           // digits and underscores.
                           std::erase(name, '-');
                           return name;
                         });

TEST(Toner, LowWarnsUntilTheDeviceIsReadyAgain) {
  // Never started: blocks are read straight from the device object, so no socket is involved.
  Device device;
  device.setCondition(Condition::TonerLow);
  Block s = device.block(kStatusBlock);
  EXPECT_EQ(s[36], 1) << "a warning, not an error";
  // Offset 52 reads 10 while toner is low and must rise above 10 once Ready is set.
  EXPECT_EQ(s[52], 10);
  // Bit 0x80 of offset 40 stays set through Printing and is cleared only when Ready is set.
  EXPECT_TRUE(s[40] & 0x80);
  device.setCondition(Condition::Printing);
  EXPECT_TRUE(device.block(kStatusBlock)[40] & 0x80) << "still low while printing";
  device.setCondition(Condition::Ready);
  s = device.block(kStatusBlock);
  EXPECT_FALSE(s[40] & 0x80);
  EXPECT_GT(s[52], 10);
  // An unknown name yields an empty result, not some default condition.
  EXPECT_FALSE(conditionFromName("no-such-condition"));
}

// Virtual time moves only by the test's steps, so that each state a schedule
// passes through is seen however busy the machine is.
class OverTime : public ::testing::Test {
 protected:
  // With stepping on, the clock moves only through advance(). TearDown turns it off so later tests
  // get a running clock again.
  void SetUp() override { platform::clock::setStepping(true); }
  void TearDown() override { platform::clock::setStepping(false); }
};

TEST_F(OverTime, ScheduledConditionsFollowEachOther) {
  Device device;
  const std::string address = testAddress();
  ASSERT_TRUE(device.start(address));
  // Each condition becomes due once the virtual clock has advanced by its delay: 20000 brings
  // paper-out, and 20000 more brings Ready.
  device.scheduleCondition(20000, Condition::PaperOutTray2);
  device.scheduleCondition(40000, Condition::Ready);
  // Before any advance the state is still 1, the value the table gives for Ready.
  EXPECT_EQ(device.block(kStatusBlock)[36], 1);
  platform::clock::advance(20000);
  // eventually polls, since the new state need not be visible the moment advance returns.
  EXPECT_TRUE(eventually([&] { return queryBlock(address, kStatusBlock).value_or("")[36] == 35; }));
  platform::clock::advance(20000);
  EXPECT_TRUE(eventually([&] { return queryBlock(address, kStatusBlock).value_or("")[36] == 1; }));
}

TEST_F(OverTime, PrintJobRunsPageByPage) {
  Device device;
  // The counter at offset 44 (four bytes) of block 1 is read before the job, so later checks
  // compare against this starting value.
  const std::uint32_t total = getNumber(device.block(1), 44, 4);
  // Four pages at 20000 each: one advance of 20000 counts one page, and 60000 more finish all
  // four, 80000 in total.
  device.print({"invoice.pdf", "dave", 4}, 20000);
  Block s = device.block(kStatusBlock);
  EXPECT_EQ(s[36], 4) << "printing";
  // The job lands in record 3 because records 0 to 2 already hold the sample jobs.
  const Block record = device.block(jobRecordBlock(3));
  EXPECT_EQ(getText(record, 6, 30), "invoice.pdf");
  EXPECT_EQ(getText(record, 36, 20), "dave");
  // The two bytes at offset 58 hold the job status: 4 here and 2 once the job is done.
  EXPECT_EQ(getNumber(record, 58, 2), 4u) << "processing";
  platform::clock::advance(20000);
  EXPECT_TRUE(eventually([&] { return getNumber(device.block(1), 44, 4) == total + 1; })) << "pages counted as they go";
  EXPECT_EQ(device.block(kStatusBlock)[36], 4) << "still printing";
  platform::clock::advance(60000);
  EXPECT_TRUE(eventually([&] { return device.block(kStatusBlock)[36] == 1; }));
  EXPECT_EQ(getNumber(device.block(1), 44, 4), total + 4);
  EXPECT_EQ(getNumber(device.block(jobRecordBlock(3)), 58, 2), 2u) << "completed";
}

// Three samples plus twenty jobs make 23 for twenty records, so the three oldest go and job0 ends
// up in record 0, job19 in record 19.
TEST(JobRecords, TheOldestGoesWhenAllTwentyAreUsed) {
  Device device;  // three sample jobs to begin with
  for (int i = 0; i < 20; ++i) device.print({"job" + std::to_string(i) + ".txt", "eve", 1}, 3600000);
  EXPECT_EQ(getText(device.block(jobRecordBlock(0)), 6, 30), "job0.txt");
  EXPECT_EQ(getText(device.block(jobRecordBlock(19)), 6, 30), "job19.txt");
  EXPECT_EQ(getText(device.block(jobNameBlock(1)), 6, 50), "") << "second blocks move along";
  // Byte 4 of a record still holds the block number of its slot, whichever job now fills it.
  EXPECT_EQ(device.block(jobRecordBlock(19))[4], jobRecordBlock(19)) << "block numbers stay";
}

}  // namespace
}  // namespace devsim::test
