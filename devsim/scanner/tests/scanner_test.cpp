#include <devsim/testing.h>
#include <devsim_scanner/scanner.h>
#include <platform/clock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace devsim::scanner {
namespace {

// An address of the loopback network this test process claimed, so that
// tests, and other runs' tests, run side by side on the fixed port.
std::string Address(int n) { return devsim::testing::testAddress(static_cast<std::uint8_t>(n)); }

std::vector<uint8_t> Le32(int32_t a, int32_t b) {
  std::vector<uint8_t> v(8);
  std::memcpy(v.data(), &a, 4);
  std::memcpy(v.data() + 4, &b, 4);
  return v;
}

class Client {
 public:
  explicit Client(const std::string& address) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kScanPort);
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  }
  ~Client() { ::close(fd_); }
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
  }
  // Exactly n bytes, or fewer when nothing comes for `quietMs`.
  std::vector<uint8_t> Read(size_t n, int quietMs = 2000) {
    std::vector<uint8_t> out(n);
    size_t at = 0;
    while (at < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, quietMs) <= 0) break;
      const ssize_t got = ::recv(fd_, out.data() + at, n - at, 0);
      if (got <= 0) break;
      at += static_cast<size_t>(got);
    }
    out.resize(at);
    return out;
  }
  void OpenJobAndPage(uint8_t source, int width, int height, bool colour, bool jpeg);
  int32_t jobId = 0;

 private:
  int fd_;
};

// Opens a job on the host's data channel (its Send and Read) and starts a
// page; `job` takes the job's id.
template <class Host>
void OpenJobAndStartPage(Host& host, int32_t& job, uint8_t source, int width, int height, bool colour, bool jpeg) {
  auto open = Le32(2, 4);
  open.insert(open.end(), {source, 0, 0, 0});
  host.Send(open);
  const auto reply = host.Read(36);
  ASSERT_EQ(reply.size(), 36u);
  std::memcpy(&job, &reply[32], 4);
  std::vector<uint8_t> block(32, 0);
  block[0] = source, block[1] = 1, block[2] = colour ? 2 : 1, block[28] = 8, block[30] = jpeg;
  std::memcpy(&block[12], &width, 4);
  std::memcpy(&block[16], &height, 4);
  auto params = Le32(3, job);
  params.insert(params.end(), block.begin(), block.end());
  host.Send(params);
  host.Send(Le32(4, job));
}

void Client::OpenJobAndPage(uint8_t source, int width, int height, bool colour, bool jpeg) {
  OpenJobAndStartPage(*this, jobId, source, width, height, colour, jpeg);
}

std::vector<uint8_t> StatusRequest(uint32_t token) {
  std::vector<uint8_t> r = {'N', 'E', 'T', 'D', 0x10, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(&r[8], &token, 4);
  return r;
}

// A datagram socket that has sent the status request with `token` to the
// scanner at `address`; the caller closes it.
int AskStatus(const std::string& address, uint32_t token) {
  const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kScanPort);
  ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  const auto request = StatusRequest(token);
  ::sendto(udp, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  return udp;
}

TEST(ScannerSim, RawColourPageIsThePatternInRgbOrder) {
  Scanner scanner;
  ASSERT_TRUE(scanner.Start(Address(1)));
  Client client(Address(1));
  client.OpenJobAndPage(1, 48, 16, true, false);
  EXPECT_EQ(client.jobId, 1);
  const auto page = client.Read(48 * 16 * 3);
  ASSERT_EQ(page.size(), 48u * 16 * 3);
  auto pixel = [&](int x, int y) { return std::vector<uint8_t>(&page[(y * 48 + x) * 3], &page[(y * 48 + x) * 3] + 3); };
  EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{255, 255, 255}));  // the white block
  EXPECT_EQ(pixel(10, 8), (std::vector<uint8_t>{255, 0, 0}));     // red band
  EXPECT_EQ(pixel(24, 8), (std::vector<uint8_t>{0, 255, 0}));
  EXPECT_EQ(pixel(40, 8), (std::vector<uint8_t>{0, 0, 255}));
  const auto commands = scanner.Commands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[1].payload[2], 2);
}

TEST(ScannerSim, JpegChunksCarryAWholeImage) {
  ScannerProfile profile;
  profile.chunkBytes = 100;
  Scanner scanner(profile);
  ASSERT_TRUE(scanner.Start(Address(2)));
  Client client(Address(2));
  client.OpenJobAndPage(2, 64, 40, false, true);
  std::vector<uint8_t> jpeg;
  int chunks = 0;
  for (;;) {
    const auto header = client.Read(20);
    ASSERT_EQ(header.size(), 20u);
    ASSERT_EQ(std::memcmp(header.data(), "TWAINJPG", 8), 0);
    int32_t length;
    std::memcpy(&length, &header[8], 4);
    const auto data = client.Read(static_cast<size_t>(length));
    jpeg.insert(jpeg.end(), data.begin(), data.end());
    ++chunks;
    if (header[12] == 0x80) break;
  }
  EXPECT_GT(chunks, 1);
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
  EXPECT_EQ(cinfo.image_width, 64u);
  EXPECT_EQ(cinfo.image_height, 40u);
  EXPECT_EQ(cinfo.num_components, 1);
  jpeg_destroy_decompress(&cinfo);
}

TEST(ScannerSim, StatusOverUdpAndTheDataChannel) {
  ScannerProfile profile;
  profile.adfSheets = 1;
  Scanner scanner(profile);
  ASSERT_TRUE(scanner.Start(Address(3)));
  const int udp = AskStatus(Address(3), 0x12345678);
  uint8_t reply[128];
  pollfd p{udp, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  ASSERT_EQ(::recv(udp, reply, sizeof reply, 0), 80);
  EXPECT_EQ(reply[4], 0x20);
  EXPECT_EQ(reply[12], 0x86);
  uint32_t token;
  std::memcpy(&token, &reply[8], 4);
  EXPECT_EQ(token, 0x12345678u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&reply[16]), reply[15]), "ORVAN MFP SCANNER");
  ::close(udp);

  Client client(Address(3));
  client.Send(Le32(1, 99));
  auto status = client.Read(12);
  ASSERT_EQ(status.size(), 12u);
  EXPECT_EQ(status[3], 1);
  EXPECT_EQ(status[6], 1);
  EXPECT_EQ(status[8], 99);
  scanner.SetAdfSheets(0);
  ScanFaults warming;
  warming.warmingUp = true;
  scanner.SetFaults(warming);
  client.Send(Le32(1, 100));
  status = client.Read(12);
  ASSERT_EQ(status.size(), 12u);
  EXPECT_EQ(status[3], 2);
  EXPECT_EQ(status[6], 0);
}

// A late status reply leaves once its delay of virtual time has passed, and
// not before, however long that takes in real time.
TEST(ScannerSim, ALateStatusReplyLeavesAfterItsDelay) {
  Scanner scanner;
  ASSERT_TRUE(scanner.Start(Address(9)));
  scanner.SetFaults({.statusLateMs = 400});
  platform::clock::setStepping(true);
  const int udp = AskStatus(Address(9), 7);
  pollfd p{udp, POLLIN, 0};
  EXPECT_TRUE(devsim::testing::eventually([&] { return scanner.StatusRequests() == 1; }));
  EXPECT_EQ(::poll(&p, 1, 300), 0) << "no virtual time has passed";
  platform::clock::advance(399);
  EXPECT_EQ(::poll(&p, 1, 300), 0) << "1 ms of the delay is left";
  platform::clock::advance(1);
  EXPECT_EQ(::poll(&p, 1, 5000), 1);
  uint8_t reply[128];
  EXPECT_EQ(::recv(udp, reply, sizeof reply, 0), 80);
  platform::clock::setStepping(false);
  ::close(udp);
}

TEST(ScannerSim, FaultsCutThePage) {
  Scanner scanner;
  ASSERT_TRUE(scanner.Start(Address(4)));
  {
    ScanFaults jam;
    jam.jamAfterBytes = 1000;
    scanner.SetFaults(jam);
    Client client(Address(4));
    client.OpenJobAndPage(1, 64, 64, false, false);
    EXPECT_EQ(client.Read(64 * 64, 300).size(), 1000u);
    const auto status = scanner.AnswerDatagram(StatusRequest(1));
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)[13], 0x04);
  }
  {
    ScanFaults refuse;
    refuse.refuseJob = true;
    scanner.SetFaults(refuse);
    Client client(Address(4));
    client.OpenJobAndPage(1, 8, 8, false, false);
    EXPECT_EQ(client.jobId, -1);
  }
  {
    ScanFaults drop;
    drop.dropAfterBytes = 100;
    scanner.SetFaults(drop);
    Client client(Address(4));
    client.OpenJobAndPage(1, 64, 64, false, false);
    EXPECT_EQ(client.Read(64 * 64).size(), 100u);
  }
  {
    scanner.SetFaults({});
    Client client(Address(4));
    client.Send({0xEE, 0xEE, 0xEE, 0xEE});  // garbage: the device hangs up
    EXPECT_TRUE(client.Read(1).empty());
  }
  ScanFaults silent;
  silent.silentStatus = true;
  scanner.SetFaults(silent);
  EXPECT_FALSE(scanner.AnswerDatagram(StatusRequest(2)));
}

TEST(ScannerSim, UsbFramesCarryTheSameProtocol) {
  Scanner scanner;
  std::vector<uint8_t> in;
  const auto request = StatusRequest(0xCAFE);
  EXPECT_FALSE(scanner.HandleUsb(1, kStatusIn, {}, 80, in)) << "no request yet";
  ASSERT_TRUE(scanner.HandleUsb(2, kStatusOut, request, 0, in));
  ASSERT_TRUE(scanner.HandleUsb(1, kStatusIn, {}, 80, in));
  ASSERT_EQ(in.size(), 80u);
  EXPECT_EQ(in[8], 0xFE);
  const auto status = Le32(1, 5);
  ASSERT_TRUE(scanner.HandleUsb(4, 0, status, 0, in));
  ASSERT_TRUE(scanner.HandleUsb(3, 0, {}, 64, in));
  ASSERT_EQ(in.size(), 12u);
  EXPECT_EQ(in[8], 5);
  ASSERT_TRUE(scanner.HandleUsb(3, 0, {}, 64, in));
  EXPECT_TRUE(in.empty());
}

// A page's scan counts against no virtual wait of the host: however long the
// scanner takes for it in real time (here half a second beyond its
// rendering), the layer's clock stands still meanwhile, so that a host's
// time-out for the data cannot run out on a loaded machine.
TEST(ScannerSim, APagesScanTakesNoVirtualTime) {
  constexpr std::chrono::milliseconds kSlowScan{500};
  constexpr double kSpeed = 8;
  platform::clock::setSpeed(kSpeed);
  Scanner scanner;
  ScanFaults slow;
  slow.slowScanMs = kSlowScan.count();
  scanner.SetFaults(slow);
  std::vector<uint8_t> in;
  auto open = Le32(2, 4);
  open.insert(open.end(), {1, 0, 0, 0});
  ASSERT_TRUE(scanner.HandleUsb(4, 0, open, 0, in));
  ASSERT_TRUE(scanner.HandleUsb(3, 0, {}, 64, in));
  ASSERT_EQ(in.size(), 36u);
  int32_t job = 0;
  std::memcpy(&job, &in[32], 4);
  std::vector<uint8_t> block(32, 0);
  const int32_t width = 64, height = 64;
  block[0] = 1, block[1] = 1, block[2] = 1, block[28] = 8;
  std::memcpy(&block[12], &width, 4);
  std::memcpy(&block[16], &height, 4);
  auto parameters = Le32(3, job);
  parameters.insert(parameters.end(), block.begin(), block.end());
  ASSERT_TRUE(scanner.HandleUsb(4, 0, parameters, 0, in));

  const auto realStart = std::chrono::steady_clock::now();
  const platform::clock::Ms virtualStart = platform::clock::now();
  ASSERT_TRUE(scanner.HandleUsb(4, 0, Le32(4, job), 0, in));
  // The page's first band, asked for as a host polls its bulk endpoint.
  for (in.clear(); in.empty(); std::this_thread::sleep_for(std::chrono::milliseconds(1)))
    ASSERT_TRUE(scanner.HandleUsb(3, 0, {}, 4096, in));
  const platform::clock::Ms virtualTime = platform::clock::now() - virtualStart;
  const auto realTime = std::chrono::steady_clock::now() - realStart;
  platform::clock::setSpeed(1);
  EXPECT_EQ(in.size(), 4096u);
  // Virtual time went on only while the scan was not running (1 ms for the
  // clock's whole milliseconds).
  const auto notScanning = std::chrono::duration<double, std::milli>(realTime - kSlowScan).count();
  EXPECT_LE(static_cast<double>(virtualTime), notScanning * kSpeed + 1)
      << "the page took " << std::chrono::duration<double, std::milli>(realTime).count() << " ms of real time";
}

// The host's side of the still-image data channel, on the scanner's USB frames.
class UsbHost {
 public:
  explicit UsbHost(Scanner& scanner) : scanner_(scanner) {}
  void Send(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> in;
    ASSERT_TRUE(scanner_.HandleUsb(4, 0, bytes, 0, in));
  }
  // What is due now, up to `n` bytes.
  std::vector<uint8_t> Read(size_t n = 1 << 20) {
    std::vector<uint8_t> in;
    EXPECT_TRUE(scanner_.HandleUsb(3, 0, {}, n, in));
    return in;
  }
  // `n` bytes, polled as a host polls while the page is scanned.
  std::vector<uint8_t> ReadAll(size_t n) {
    std::vector<uint8_t> all;
    EXPECT_TRUE(devsim::testing::eventually([&] {
      const auto more = Read(n - all.size());
      all.insert(all.end(), more.begin(), more.end());
      return all.size() == n;
    }));
    return all;
  }
  // Opens a job and starts a grey raw page of 64 x 64 from the glass.
  void OpenJobAndPage() { OpenJobAndStartPage(*this, job, 1, 64, 64, false, false); }
  int32_t job = 0;

 private:
  Scanner& scanner_;
};

// Misbehaviour around a job, on the layer's clock stepped by the test: an
// open-job left unanswered, each page sent twice, and, after a cancel, a
// byte every second or a header without the signature every half second
// until the next job.
TEST(ScannerSim, MisbehavesAroundAJobAsTold) {
  platform::clock::setStepping(true);
  Scanner scanner;
  UsbHost host(scanner);
  ScanFaults silent;
  silent.silentOpenJob = true;
  scanner.SetFaults(silent);
  auto open = Le32(2, 4);
  open.insert(open.end(), {1, 0, 0, 0});
  host.Send(open);
  EXPECT_TRUE(host.Read().empty()) << "no reply to the open-job";

  ScanFaults twice;
  twice.extraPage = true;
  scanner.SetFaults(twice);
  host.OpenJobAndPage();
  const auto pages = host.ReadAll(2 * 64 * 64);
  EXPECT_TRUE(std::equal(pages.begin(), pages.begin() + 64 * 64, pages.begin() + 64 * 64));
  EXPECT_TRUE(host.Read().empty());

  struct Case {
    AfterCancel after;
    size_t bytes;
    platform::clock::Ms every;
  };
  for (const Case c : {Case{AfterCancel::DripsBytes, 1, 1000}, Case{AfterCancel::SendsJunkHeaders, 20, 500}}) {
    ScanFaults chatter;
    chatter.stallAfterBytes = 100;
    chatter.afterCancel = c.after;
    scanner.SetFaults(chatter);
    host.OpenJobAndPage();
    ASSERT_EQ(host.ReadAll(100).size(), 100u);
    host.Send(Le32(12, host.job));
    for (int repeat = 0; repeat < 3; ++repeat) {
      const auto sent = host.Read();
      EXPECT_EQ(sent.size(), c.bytes);
      EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x5A), static_cast<long>(sent.size())) << "no signature";
      EXPECT_TRUE(host.Read().empty()) << "not yet";
      platform::clock::advance(c.every);
    }
    host.Send(open);
    EXPECT_EQ(host.Read().size(), 36u) << "the next job's reply, and nothing more";
  }
  platform::clock::setStepping(false);
}

// A scanner that takes one job at a time refuses another while one is open,
// also on a later connection, until its end-job; its open-job reply may
// leave late, or be held until the test lets it go, the job being open from
// the command on.
TEST(ScannerSim, TakesOneJobAtATimeAndAnswersItsOpenLate) {
  platform::clock::setStepping(true);
  Scanner scanner;
  UsbHost host(scanner);
  scanner.SetFaults({.openJobLateMs = 3000, .oneJobAtATime = true});
  auto open = Le32(2, 4);
  open.insert(open.end(), {1, 0, 0, 0});
  auto jobId = [&] {
    const auto reply = host.ReadAll(36);
    int32_t id = 0;
    std::memcpy(&id, &reply[32], 4);
    return id;
  };
  host.Send(open);
  EXPECT_TRUE(host.Read().empty()) << "not yet";
  platform::clock::advance(2999);
  EXPECT_TRUE(host.Read().empty()) << "not yet";
  platform::clock::advance(1);
  EXPECT_EQ(jobId(), 1);
  scanner.SetFaults({.oneJobAtATime = true});
  host.Send(open);
  EXPECT_EQ(jobId(), -1) << "refused while job 1 is open";
  host.Send(Le32(13, 1));
  scanner.SetFaults({.holdOpenJob = true, .oneJobAtATime = true});
  host.Send(open);
  platform::clock::advance(60'000);
  EXPECT_TRUE(host.Read().empty()) << "held";
  scanner.SetFaults({.oneJobAtATime = true});
  EXPECT_EQ(jobId(), 2) << "let go";
  platform::clock::setStepping(false);
}

// A scanner that ends its page at a cancel sends, for each side still due,
// an empty chunk marked last, and nothing more.
TEST(ScannerSim, EndsACancelledPageWithAnEmptyLastChunk) {
  Scanner scanner;
  UsbHost host(scanner);
  ScanFaults faults;
  faults.chunkDelayMs = 60'000;  // nothing of the page is sent before the cancel
  faults.afterCancel = AfterCancel::EndsPage;
  scanner.SetFaults(faults);
  OpenJobAndStartPage(host, host.job, 1, 64, 64, true, true);
  host.Send(Le32(12, host.job));
  const auto sent = host.ReadAll(20);
  ASSERT_EQ(sent.size(), 20u);
  EXPECT_EQ(std::string(sent.begin(), sent.begin() + 8), "TWAINJPG");
  EXPECT_EQ(sent[8] | sent[9] | sent[10] | sent[11], 0) << "empty";
  EXPECT_EQ(sent[12], 0x80) << "the page's last chunk";
  EXPECT_TRUE(host.Read().empty());
}

// Every fault by the name the device program takes; a name or value that is
// none of them changes nothing.
TEST(ScannerSim, FaultsByName) {
  struct Case {
    const char* item;
    std::function<bool(const ScanFaults&)> set;  // empty: refused
  };
  const Case cases[] = {
      {"refuse-job", [](const ScanFaults& f) { return f.refuseJob; }},
      {"one-job-at-a-time", [](const ScanFaults& f) { return f.oneJobAtATime; }},
      {"silent-open-job", [](const ScanFaults& f) { return f.silentOpenJob; }},
      {"open-job-late=3000", [](const ScanFaults& f) { return f.openJobLateMs == 3000; }},
      {"hold-open-job", [](const ScanFaults& f) { return f.holdOpenJob; }},
      {"short-job-reply", [](const ScanFaults& f) { return f.shortJobReply; }},
      {"busy", [](const ScanFaults& f) { return f.busy; }},
      {"warming-up", [](const ScanFaults& f) { return f.warmingUp; }},
      {"silent-status", [](const ScanFaults& f) { return f.silentStatus; }},
      {"status-late=250", [](const ScanFaults& f) { return f.statusLateMs == 250; }},
      {"silent-data-status", [](const ScanFaults& f) { return f.silentDataStatus; }},
      {"wrong-status-token", [](const ScanFaults& f) { return f.wrongStatusToken; }},
      {"split-replies", [](const ScanFaults& f) { return f.splitReplies; }},
      {"jam-after=6000", [](const ScanFaults& f) { return f.jamAfterBytes == 6000; }},
      {"stall-after=0", [](const ScanFaults& f) { return f.stallAfterBytes == 0; }},
      {"drop-after=70", [](const ScanFaults& f) { return f.dropAfterBytes == 70; }},
      {"garbage", [](const ScanFaults& f) { return f.garbage; }},
      {"bad-chunk-length", [](const ScanFaults& f) { return f.badChunkLength; }},
      {"extra-page", [](const ScanFaults& f) { return f.extraPage; }},
      {"after-cancel=ends-page", [](const ScanFaults& f) { return f.afterCancel == AfterCancel::EndsPage; }},
      {"after-cancel=drips", [](const ScanFaults& f) { return f.afterCancel == AfterCancel::DripsBytes; }},
      {"after-cancel=junk-headers", [](const ScanFaults& f) { return f.afterCancel == AfterCancel::SendsJunkHeaders; }},
      {"chunk-delay=200", [](const ScanFaults& f) { return f.chunkDelayMs == 200; }},
      {"slow-scan=5", [](const ScanFaults& f) { return f.slowScanMs == 5; }},
      {"sings", {}},
      {"busy=1", {}},
      {"open-job-late", {}},
      {"open-job-late=soon", {}},
      {"jam-after=-1", {}},
      {"jam-after=99999999999", {}},
      {"after-cancel=sings", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ScanFaults faults;
    const bool taken = ApplyFaultByName(faults, c.item);
    EXPECT_EQ(taken, static_cast<bool>(c.set));
    if (c.set) {
      EXPECT_TRUE(c.set(faults));
      EXPECT_NE(FaultNamesHelp().find(std::string("  ") + std::string(c.item).substr(0, std::string(c.item).find('='))),
                std::string::npos)
          << "listed in the help";
    } else {
      EXPECT_EQ(faults, ScanFaults{}) << "nothing changed";
    }
  }
}

}  // namespace
}  // namespace devsim::scanner
