// The spooler's store holds at most kMaxStoreRecords records: one of
// 3,000,000 short records, which fits the 64 MB size bound, is read as
// damaged at once, with little memory, and never written over.
#include "../files/scoped_machine.h"

#include "../../src/files/store_text.h"

#include <platform/spooler.h>
#include <win/winspool.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <ctime>
#include <fstream>
#include <string>

namespace {

using SpoolerStoreBound = ScopedMachine;

double cpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// What one EnumPrintersW (the size query) found and cost.
struct Listing {
  DWORD needed = 0;
  double cpuSeconds = 0;
  long grownKb = 0;  // the most memory the process held, beyond its most before
};

Listing listPrinters() {
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  const double start = cpuSeconds();
  Listing listing;
  DWORD count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &listing.needed, &count);
  listing.cpuSeconds = cpuSeconds() - start;
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  listing.grownKb = after.ru_maxrss - before.ru_maxrss;
  return listing;
}

TEST_F(SpoolerStoreBound, AStoreOfMillionsOfShortRecordsReadsAtOnceAsDamagedAndIsKept) {
  const auto file = machine() / "spooler" / "store";
  std::filesystem::create_directories(file.parent_path());
  std::string text = "ORVAN-SPOOLER 1\nprinter\tname=Office\tport=USB001\tdriver=Orvan\n";
  std::string jobs;
  for (int i = 1; i <= 10; ++i) jobs += "job\tid=" + std::to_string(i) + "\n";
  for (int i = 0; i < 300'000; ++i) text += jobs;
  ASSERT_LT(text.size(), 64u << 20);
  std::ofstream(file, std::ios::binary) << text;

  const Listing listing = listPrinters();
  EXPECT_EQ(listing.needed, 0u);       // no printer: the store is read as damaged
  EXPECT_LT(listing.cpuSeconds, 2.0);  // 10 s when every record was parsed; about 10 ms now
  // The file's bytes are read whole (26 MB); the records past the bound are never parsed.
  EXPECT_LT(listing.grownKb, 200 * 1024);  // kB; 1.7 GB when they were

  EXPECT_FALSE(platform::spooler::installPort(platform::spooler::usbPort(L"USB002")));
  EXPECT_EQ(readFile(file), text);
}

// A store of one printer whose record holds millions of fields (24 MB,
// inside the size bound) is read as damaged at once too.
TEST_F(SpoolerStoreBound, AStoreOfOneRecordOfMillionsOfFieldsReadsAtOnceAsDamagedAndIsKept) {
  const auto file = machine() / "spooler" / "store";
  std::filesystem::create_directories(file.parent_path());
  {
    std::string text = "ORVAN-SPOOLER 1\nprinter\tname=Office\tport=USB001\tdriver=Orvan";
    text.append(24u << 20, '\t');
    std::ofstream(file, std::ios::binary) << text << '\n';
  }
  const auto size = std::filesystem::file_size(file);

  const Listing listing = listPrinters();
  EXPECT_EQ(listing.needed, 0u);
  EXPECT_LT(listing.cpuSeconds, 2.0);      // 10 s when every field was split and read
  EXPECT_LT(listing.grownKb, 200 * 1024);  // kB; 540 MB when they were

  EXPECT_FALSE(platform::spooler::installPort(platform::spooler::usbPort(L"USB002")));
  EXPECT_EQ(std::filesystem::file_size(file), size);
}

}  // namespace
