// One simulated Orvan device: its blocks and settings, and the services it
// offers on a loopback address of the caller's choice (so that tests run in
// parallel on the fixed ports) and on Unix sockets standing for its USB
// interfaces. Every service runs on one event thread of the device; all
// calls below are safe from any thread, and a change they make (faults,
// status, blocks) is in force on the wire when they return.
//
//   devsim::Device dev(profile);
//   dev.start("127.0.0.5");                 // UDP/TCP 49999, UDP 53550
//   dev.serveUsbPrinter(dir + "/usb-printer");
//   dev.plugUsb(dir);                       // ... or found by SetupDi*/CreateFileW
//   dev.setCondition(devsim::Condition::PaperOutTray1);
#pragma once

#include <devsim/block.h>
#include <devsim/profile.h>
#include <devsim/tyv_text.h>
#include <devsim/usb_wire.h>

#include <platform/clock.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace devsim {

// Network services, combinable as bits.
enum Service : unsigned {
  kBlockQueryService = 1,  // UDP 49999: block query and address setting
  kSettingService = 2,     // TCP 49999: "@TYV_SET" text
  kSearchService = 4,      // UDP 53550: NETD search and further request kinds
  kAllNetworkServices = 7,
  // With kSearchService: also hear the search sent to 255.255.255.255 (an IPv4
  // address) or to FF12::fb88:1 (a link-local IPv6 address with its zone), as
  // a device does; for tests inside a network namespace of their own.
  kSearchBroadcast = 8,
};

// What the status block shows; the device changes it on request or over time.
enum class Condition {
  Ready,
  WarmingUp,
  Printing,
  EnergySaver,
  PaperOutTray1,
  PaperOutTray2,
  PaperOutBypass,
  Jam,
  TonerLow,
  TonerEmpty,
  CoverOpen,
};
std::optional<Condition> conditionFromName(std::string_view name);  // "ready", "paper-out-tray1", ...
std::string_view conditionName(Condition condition);

// Ways to misbehave; the default is a well-behaved device.
struct Faults {
  enum class Length { Normal, Short, Long };    // block replies of 64, 63 or 65 bytes
  enum class State { Normal, NoAnswer, Zero };  // status byte 36 forced to 0xFF or 0

  bool silent = false;             // no datagram is answered (UDP 49999 and 53550)
  platform::clock::Ms lateMs = 0;  // every answer (UDP and USB) goes this much later
  bool wrongBlockNumber = false;   // block replies echo the next block number
  Length replyLength = Length::Normal;
  bool noPclHead = false;  // block replies without "PCL"
  State state = State::Normal;
  bool tcpRefused = false;              // TCP 49999 does not accept connections
  bool tcpDropMidText = false;          // TCP connections are reset after their first bytes
  bool addressRefused = false;          // the address-setting datagram is answered 'F'
  bool usbFirstFails = false;           // USB vendor request 0x60 stalls
  bool usbSecondFails = false;          // USB vendor request 0x61 stalls
  int usbSetFailsFrom = -1;             // USB SET requests stall from this one on (counted from 0)
  bool serviceResultsWithheld = false;  // output checks and remote actions act but report no result
};

// How the device answers a remote-service action (Service Test Call,
// Confirm, Register): the outcome byte it sets in block 103 after its round
// trip to the service centre.
struct RemoteAnswer {
  std::uint8_t outcome = 2;  // 2 succeeded, 1 failed
  platform::clock::Ms delayMs = 2000;
};

// A one-shot command or setting element the device received.
enum class Transport { Tcp, Usb };
struct Received {
  std::string keyword;
  std::string value;
  Transport via = Transport::Tcp;
};

struct PrintJob {
  std::string fileName = "document.txt";
  std::string user = "user";
  std::uint16_t pages = 1;
};

class Device {
 public:
  explicit Device(Profile profile = {});
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Binds the chosen network services to `address` (IPv4 or IPv6 text, an
  // IPv6 link-local address with its zone: "fe80::5%veth0") and
  // starts serving. False, with lastError(), when a socket cannot be bound.
  bool start(const std::string& address, unsigned services = kAllNetworkServices);
  // Serves the printer interface (vendor GET 0x60/0x61, SET 0x62) on a Unix
  // stream socket at `path`, before or after start().
  bool serveUsbPrinter(const std::string& path);
  // Serves another USB interface (the scanner's, later) with its own handler.
  using UsbHandler = std::function<usb::Reply(const usb::Request&)>;
  bool serveUsbInterface(const std::string& path, UsbHandler handler);
  // Plugs the device into the machine's USB (platform/usb.h): serves the
  // printer interface on `socketDir`/usb-printer and publishes it with the
  // spooler port `portNumber` ("USB001" for 1; 0 keeps the device's earlier
  // port or takes the next free one). With a `scanner` handler (the scan
  // side), also the still-image interface, on `socketDir`/usb-scanner. The
  // handlers of the first plug serve every later one. False, with
  // lastError(), when already plugged in or when a socket or the publication
  // fails.
  bool plugUsb(const std::string& socketDir, std::uint32_t portNumber = 0, UsbHandler scanner = {});
  // Unplugs: the interfaces are withdrawn, so that requests on handles open
  // to them fail; their sockets stay until stop(). stop() unplugs too.
  void unplugUsb();
  // The device paths of the plugged interfaces, printer first.
  std::vector<std::wstring> usbDevicePaths() const;

  // Stops every service and joins the event thread; the model stays.
  void stop();
  std::string lastError() const;

  // Further request kinds on UDP 53550 (the scanner's): a handler answers a
  // datagram it knows with the reply bytes, any other with std::nullopt.
  // Handlers are tried in the order added, after the NETD search.
  using DatagramHandler = std::function<std::optional<std::vector<std::uint8_t>>(std::span<const std::uint8_t>)>;
  void addSearchPortHandler(DatagramHandler handler);

  // The blocks as the device holds them (faults are applied only on the wire).
  Block block(std::uint8_t number) const;
  void setBlock(std::uint8_t number, const Block& block);
  void editBlock(std::uint8_t number, const std::function<void(Block&)>& edit);

  // Status: at once, after a delay of virtual time, or a print job that runs
  // page by page (state "Printing", counters and job record updated).
  void setCondition(Condition condition);
  void scheduleCondition(platform::clock::Ms delay, Condition condition);
  void print(const PrintJob& job, platform::clock::Ms msPerPage = 1000);

  void setFaults(const Faults& faults);
  Faults faults() const;
  void setRemoteAnswer(const RemoteAnswer& answer);

  // The units that output checks have switched on and not yet off, by
  // keyword ("OUTPUTCHECKMAINMOTOR"...), in the order switched on.
  std::vector<std::string> unitsSwitchedOn() const;

  // What arrived over TCP or USB: one-shot commands, the elements applied to
  // the blocks, and the count of texts taken and refused.
  std::vector<Received> commands() const;
  std::vector<Received> applied() const;
  std::size_t textsTaken() const;
  std::size_t textsRefused() const;
  // Waits until taken + refused reaches `count`; false after `timeoutMs`.
  bool waitForTexts(std::size_t count, platform::clock::Ms timeoutMs) const;

  // One line per request served, refused or dropped.
  void setLogger(std::function<void(const std::string&)> logger);

  // Where the services listen, as "udp 127.0.0.5:49999" lines.
  std::vector<std::string> endpoints() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devsim
