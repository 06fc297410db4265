// The scanner side of the simulated Orvan device.
//
// Wire (all little-endian): the scan protocol on TCP 53550, its status
// request on UDP 53550 (12 bytes in, 80 bytes out), and the same exchanges as
// USB frames (bulk OUT/IN for the data channel, vendor OUT 0x70 and vendor IN
// 0x71 for the status) through HandleUsb.
//
// Pages are a known test pattern over the requested area, at the requested
// resolution and mode, as raw rows or as JPEG chunks:
// - colour pixels travel as R, G, B (three bytes, red first), raw and JPEG alike;
// - front pages: three vertical bands, red, green and blue, with a white
//   block in the top-left eighth (so a half turn is visible);
// - back pages: the bands cyan, magenta and yellow, with the same white block;
// - grey and black-and-white pages (both 8-bit grey on the wire): black on
//   the left half, white on the right half, with the white block on black.
// Or, for a scanner that shows a photograph, smooth gradients with noise on
// them, as a real photograph has (back pages: the same in negative).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace devsim::scanner {

constexpr uint16_t kScanPort = 53550;
constexpr uint8_t kStatusOut = 0x70;  // USB vendor OUT: the 12-byte status request
constexpr uint8_t kStatusIn = 0x71;   // USB vendor IN: the 80-byte status

enum class PageContent { Bars, Photo };

struct ScannerProfile {
  std::string name = "ORVAN MFP SCANNER";
  uint8_t caps = 0x86;               // valid, ADF, duplex
  int openJobVariant = 2;            // 1: the open-job command has no source
  bool duplexInOneTransfer = false;  // both sides of a page in one transfer (16-byte headers)
  int adfSheets = 3;
  size_t chunkBytes = 48 * 1024;  // JPEG data per chunk
  int jpegQuality = 90;
  PageContent content = PageContent::Bars;
};

// What a scanner sends after a cancel: nothing (it stops, showing nothing);
// for a JPEG page, an empty chunk marked last for each side still due (it
// ends the page at once, as it should); or, for ever, a byte a second or a
// 20-byte chunk header without the signature every half second (seconds of
// the layer's clock).
enum class AfterCancel { Stops, EndsPage, DripsBytes, SendsJunkHeaders };

// Ways to misbehave.
struct ScanFaults {
  bool refuseJob = false;         // open job answered with id -1
  bool busy = false;              // side-channel busy byte, status state 3
  bool warmingUp = false;         // status state 2
  bool silentStatus = false;      // UDP and USB status requests go unanswered
  uint64_t statusLateMs = 0;      // UDP status replies leave this much (virtual ms) after their requests
  bool silentDataStatus = false;  // the status command on the data channel goes unanswered
  bool wrongStatusToken = false;  // the status reply carries another token
  bool splitReplies = false;      // replies leave in two parts, the second a little later
  long jamAfterBytes = -1;        // page data stops, the side channel reports a jam
  long stallAfterBytes = -1;      // page data stops, the side channel stays well
  long dropAfterBytes = -1;       // the connection is closed mid-page
  bool garbage = false;           // page data replaced by noise (JPEG: noise behind good headers)
  bool badChunkLength = false;    // a JPEG chunk header claims a negative length
  bool shortJobReply = false;     // the open-job reply stops before its job id
  bool silentOpenJob = false;     // the open-job command goes unanswered
  uint64_t openJobLateMs = 0;     // the open-job reply leaves this much (virtual ms) after its command
  bool holdOpenJob = false;       // the open-job reply waits while this is set: clearing it lets the reply go
  bool oneJobAtATime = false;     // while a job is open (until its end-job, across connections) others are refused
  bool extraPage = false;         // each page is sent twice, the second time unasked
  AfterCancel afterCancel = AfterCancel::Stops;
  uint64_t chunkDelayMs = 0;  // pause (virtual ms) before each chunk or band
  uint64_t slowScanMs = 0;    // real ms a page's scan takes beyond its rendering, as on a loaded machine

  bool operator==(const ScanFaults&) const = default;
};

// One command the scanner received on its data channel.
struct Command {
  int32_t code = 0;
  int32_t id = 0;                // job id, or the token of a status command
  std::vector<uint8_t> payload;  // open job: what followed; parameters: the 32-byte block
};

// The faults by name, as orvan-devsim's input takes them: "NAME" or
// "NAME=VALUE" (a count of bytes or of virtual ms, or a word). False, with
// `faults` as it was, for a name or value that is not one of them.
bool ApplyFaultByName(ScanFaults& faults, std::string_view item);
// One line per fault, for a program's help.
std::string FaultNamesHelp();

class Scanner {
 public:
  explicit Scanner(ScannerProfile profile = {});
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Serves TCP 53550 and (udp) UDP 53550 on `address` (IPv4 or IPv6 text, a
  // link-local one with "%interface"). hearDiscovery binds UDP to the
  // wildcard address instead, to hear broadcasts, and joins FF12::fb88:1 on
  // the interface of a link-local IPv6 address.
  bool Start(const std::string& address, bool udp = true, bool hearDiscovery = false);
  void Stop();

  // The reply to a status request (byte 4 0x10), or nothing.
  std::optional<std::vector<uint8_t>> AnswerDatagram(std::span<const uint8_t> request);
  // The still-image USB interface: the data channel as bulk transfers, the
  // status as vendor requests 0x70/0x71. Frames as in devsim/usb_wire.h:
  // `type` 1 vendor IN, 2 vendor OUT, 3 bulk IN, 4 bulk OUT. Returns false
  // for a request that stalls.
  bool HandleUsb(int type, uint8_t request, std::span<const uint8_t> out, size_t inLength, std::vector<uint8_t>& in);

  void SetFaults(const ScanFaults& faults);
  ScanFaults Faults() const;
  void SetAdfSheets(int sheets);
  std::vector<Command> Commands() const;
  // The length of every USB bulk OUT transfer, in order.
  std::vector<size_t> BulkOutLengths() const;
  int PagesSent() const;
  int StatusRequests() const;
  // The address the last data connection came from.
  std::string LastPeer() const;

  // The pattern's pixel at (x, y) of a page of width x height, as sent.
  static void PatternPixel(int x, int y, int width, int height, bool colour, bool back, uint8_t* out);
  // A whole page of the pattern, rows top-down, and its JPEG as the scanner sends it.
  static std::vector<uint8_t> PatternPage(int width, int height, bool colour, bool back,
                                          PageContent content = PageContent::Bars);
  static std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, int width, int height, bool colour,
                                         int quality);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devsim::scanner
