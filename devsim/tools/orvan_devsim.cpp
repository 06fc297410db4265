// orvan-devsim: one simulated Orvan device on a loopback address, for the
// demo and for trying the programs by hand. Prints where it listens and one
// line per request; reads status commands from its standard input; ends on
// SIGINT or SIGTERM.
#include <devsim/device.h>
#include <devsim_scanner/device_hook.h>

#include <platform/clock.h>
#include <platform/ext.h>
#include <platform/utf8.h>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The text ends on the heading of the scanner's faults because Usage appends their list right
// after it.
constexpr const char* kUsage = R"(usage: orvan-devsim [options]
  --address ADDR        loopback address to bind (default 127.0.0.2); IPv6 link-local
                        with its zone (fe80::5%veth0) in a network namespace
  --services LIST       comma list of query, settings, search, broadcast (the search
                        also to 255.255.255.255 or FF12::fb88:1), all, none (default all)
  --usb-socket PATH     also serve the USB printer interface on this Unix socket
  --plug-usb DIR        plug into the machine's USB (the layer's PLATFORM_MACHINE_DIR):
                        serve the USB printer interface in DIR and publish it
  --usb-port N          its spooler port number (1 is "USB001"; default: the next free)
  --profile K=V[,K=V]   model=0..8, brand=0..7, variant=N, name=TEXT, brand-name=TEXT,
                        tray2=0|1, duplex=0|1, wifi=0|1, pcl=0|1, protect=0|1,
                        admin-code=TEXT, service-code=TEXT, mac=XX-XX-XX-XX-XX-XX,
                        wifi-mac=..., serial=TEXT
  --condition NAME      initial status: ready, warming-up, printing, energy-saver,
                        paper-out-tray1, paper-out-tray2, paper-out-bypass, jam,
                        toner-low, toner-empty, cover-open
  --cycle SECONDS       change the status every SECONDS through a round of conditions,
                        until a status is typed
  --fault NAME[=MS]     silent, late=MS, wrong-block, short-reply, long-reply, no-pcl,
                        state-ff, state-zero, tcp-refused, tcp-drop, address-refused,
                        usb-first-fails, usb-second-fails, usb-set-fails (repeatable)
Standard input takes one command a line: a condition name, "print PAGES [FILE]",
"fault NAME[=MS]", "scanner-fault NAME[=VALUE]" (below), "clear-faults" (the
scanner's too), "unplug", "plug" (with --plug-usb) or "quit".
The scanner's faults (each line adds one):
)";

std::string Usage() { return kUsage + devsim::scanner::FaultNamesHelp(); }

// The lock keeps each line whole when say is called from more than one thread; endl flushes the
// line so a reader of a pipe sees it at once.
std::mutex outputMutex;
void say(const std::string& line) {
  std::lock_guard lock(outputMutex);
  std::cout << line << std::endl;
}

// The whole text must be a number. For example "250" passes, while "250ms" fails because end stops
// short, and an empty text fails too. The same check also parses port numbers and cycle seconds.
bool parseMs(std::string_view text, platform::clock::Ms& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

bool applyFault(devsim::Faults& f, const std::string& item) {
  using F = devsim::Faults;
  // With no '=', eq is npos and name is the whole item.
  const auto eq = item.find('=');
  const std::string name = item.substr(0, eq);
  // late is the only fault that takes a value: "late" alone and "late=abc" are both refused.
  if (name == "late") return eq != std::string::npos && parseMs(std::string_view(item).substr(eq + 1), f.lateMs);
  // Any other name written with a value, such as "silent=1", is refused.
  if (eq != std::string::npos) return false;
  if (name == "silent")
    f.silent = true;
  else if (name == "wrong-block")
    f.wrongBlockNumber = true;
  else if (name == "short-reply")
    f.replyLength = F::Length::Short;
  else if (name == "long-reply")
    f.replyLength = F::Length::Long;
  else if (name == "no-pcl")
    f.noPclHead = true;
  else if (name == "state-ff")
    f.state = F::State::NoAnswer;
  else if (name == "state-zero")
    f.state = F::State::Zero;
  else if (name == "tcp-refused")
    f.tcpRefused = true;
  else if (name == "tcp-drop")
    f.tcpDropMidText = true;
  else if (name == "address-refused")
    f.addressRefused = true;
  else if (name == "usb-first-fails")
    f.usbFirstFails = true;
  else if (name == "usb-second-fails")
    f.usbSecondFails = true;
  else if (name == "usb-set-fails")
    f.usbSetFailsFrom = 0;
  else
    return false;
  return true;
}

// Bits are ORed in starting from zero, so "query,broadcast" gives query, search and broadcast.
// Both "none" and an empty list give 0, which main takes as no network services at all.
bool parseServices(const std::string& list, unsigned& out) {
  out = 0;
  std::stringstream items(list);
  for (std::string item; std::getline(items, item, ',');) {
    if (item == "all")
      out |= devsim::kAllNetworkServices;
    else if (item == "query")
      out |= devsim::kBlockQueryService;
    else if (item == "settings")
      out |= devsim::kSettingService;
    else if (item == "search")
      out |= devsim::kSearchService;
    else if (item == "broadcast")
      out |= devsim::kSearchService | devsim::kSearchBroadcast;
    else if (item != "none")
      return false;
  }
  return true;
}

// The round of conditions of --cycle, one each period, each followed by a
// return to ready. A status typed meanwhile ends it: what the user set stays.
class Round {
 public:
  // The first step falls one period after construction. A zero period ends the round at once, so
  // timeout returns -1 and poll waits without a limit.
  explicit Round(platform::clock::Ms period) : period_(period), due_(platform::clock::now() + period) {
    if (period == 0) end();
  }

  // Poll's time-out until the next step is due (a minute at most, within
  // poll's int for any period); -1 once the round is over.
  int timeout() const {
    if (next_ == std::size(kSteps)) return -1;
    const platform::clock::Ms now = platform::clock::now();
    // Once the step is overdue, the remaining time clamps to zero instead of going below it.
    // Rounding up means poll does not wake just before the step is due, so 1.2 ms left becomes 2.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(platform::clock::realDuration(due_ - std::min(due_, now)));
    // The one-minute cap keeps the value within int; an early wake only means stepWhenDue checks
    // again.
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
  }

  void stepWhenDue(devsim::Device& device) {
    // This is called after every wake of poll, including wakes for input, so it does nothing until
    // the step is due.
    if (next_ == std::size(kSteps) || platform::clock::now() < due_) return;
    device.setCondition(kSteps[next_++]);
    // The next step is counted from the old due time, not from now, so a late wake does not shift
    // the rest of the round.
    due_ += period_;
  }

  void end() { next_ = std::size(kSteps); }

 private:
  using C = devsim::Condition;
  // There are twelve steps, each fault followed by Ready, so the round ends with the device Ready.
  static constexpr C kSteps[] = {C::Printing, C::Ready, C::PaperOutTray1, C::Ready, C::Jam,        C::Ready,
                                 C::TonerLow, C::Ready, C::CoverOpen,     C::Ready, C::TonerEmpty, C::Ready};
  platform::clock::Ms period_;
  platform::clock::Ms due_;
  std::size_t next_ = 0;
};

// Where --plug-usb plugs the device in.
struct UsbPlug {
  std::string dir;
  // Stays 0 unless --usb-port gives a port; the usage text calls this default the next free port.
  std::uint32_t port = 0;
};

// The scanner handler defaults to empty: the plug at startup passes the scanner's handler, while
// the "plug" command passes none.
bool plug(devsim::Device& device, const UsbPlug& usb, devsim::Device::UsbHandler scanner = {}) {
  if (!device.plugUsb(usb.dir, usb.port, std::move(scanner))) {
    say("cannot plug in: " + device.lastError());
    return false;
  }
  // Each path of the plugged device is printed, converted to UTF-8.
  for (const auto& path : device.usbDevicePaths()) say("usb interface " + platform::toUtf8(path));
  return true;
}

// A stdin command; false for "quit".
bool runCommand(devsim::Device& device, devsim::scanner::Scanner& scanner, const UsbPlug& usb, Round& round,
                const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  // Blank lines are ignored.
  if (verb.empty()) return true;
  if (verb == "quit") return false;
  // Condition names are tried before the other verbs. A typed status ends the cycle so that it is
  // not overwritten.
  if (auto c = devsim::conditionFromName(verb)) {
    round.end();
    device.setCondition(*c);
  } else if (verb == "print") {
    devsim::PrintJob job;
    unsigned pages = 1;
    // A missing count keeps 1. A count of 0, or one that does not parse, becomes 0 and is raised
    // to 1 below; the file name is read only after a count that parses.
    words >> pages >> job.fileName;
    job.pages = static_cast<std::uint16_t>(pages == 0 ? 1 : pages);
    device.print(job);
  } else if (verb == "fault") {
    std::string item;
    words >> item;
    // Starting from the device's current faults makes each command add one fault to those already
    // set.
    devsim::Faults f = device.faults();
    if (applyFault(f, item))
      device.setFaults(f);
    else
      say("unknown fault: " + item);
  } else if (verb == "scanner-fault") {
    std::string item;
    words >> item;
    devsim::scanner::ScanFaults f = scanner.Faults();
    if (devsim::scanner::ApplyFaultByName(f, item)) {
      scanner.SetFaults(f);
      say("scanner fault " + item);
    } else {
      say("unknown scanner fault: " + item);
    }
  } else if (verb == "clear-faults") {
    // Clears the device's and the scanner's faults together.
    device.setFaults({});
    scanner.SetFaults({});
  } else if (verb == "unplug") {
    device.unplugUsb();
  } else if (verb == "plug" && !usb.dir.empty()) {
    plug(device, usb);
  } else {
    say("unknown command: " + verb);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.2", usbSocket;
  UsbPlug usb;
  unsigned services = devsim::kAllNetworkServices;
  devsim::Profile profile;
  devsim::Faults faults;
  std::optional<devsim::Condition> condition;
  platform::clock::Ms cycleMs = 0;

  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option and advances i past it; a missing value exits with code
    // 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) {
        std::cerr << "orvan-devsim: " << a << " needs a value\n" << Usage();
        std::exit(2);
      }
      return args[++i];
    };
    std::string error;
    if (a == "--help" || a == "-h") {
      std::cout << Usage();
      return 0;
    } else if (a == "--address") {
      address = value();
    } else if (a == "--services") {
      if (!parseServices(value(), services)) error = "bad service list";
    } else if (a == "--usb-socket") {
      usbSocket = value();
    } else if (a == "--plug-usb") {
      usb.dir = value();
    } else if (a == "--usb-port") {
      platform::clock::Ms port = 0;
      // parseMs serves as a plain unsigned number parser here; 0 and values over 32 bits are
      // refused.
      if (!parseMs(value(), port) || port == 0 || port > 0xFFFFFFFF) error = "bad USB port number";
      usb.port = static_cast<std::uint32_t>(port);
    } else if (a == "--profile") {
      std::stringstream items(value());
      // Items are applied in order until the first one that sets an error.
      for (std::string item; error.empty() && std::getline(items, item, ',');)
        devsim::applyProfileItem(profile, item, error);
    } else if (a == "--condition") {
      condition = devsim::conditionFromName(value());
      if (!condition) error = "unknown condition";
    } else if (a == "--cycle") {
      platform::clock::Ms seconds = 0;
      if (!parseMs(value(), seconds) || seconds == 0) error = "bad cycle period";
      // Seconds become milliseconds: --cycle 5 gives 5000.
      cycleMs = seconds * 1000;
    } else if (a == "--fault") {
      // value() has already advanced i, so args[i] is the fault text just refused.
      if (!applyFault(faults, value())) error = "unknown fault " + args[i];
    } else {
      error = "unknown option " + a;
    }
    // Every option error exits with 2 after the usage, the same code as a missing value.
    if (!error.empty()) {
      std::cerr << "orvan-devsim: " << error << "\n" << Usage();
      return 2;
    }
  }

  // Plugged into the machine's USB, the device needs the machine state: one
  // the layer cannot use ends it at once, saying why.
  if (!usb.dir.empty() && !platform::ext::machineStateUsable(L"orvan-devsim", platform::ext::Tell::Console)) return 1;

  // The signals are taken by the main thread alone, through a signalfd.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // The mask is set before the device and scanner exist; threads they start inherit it and leave
  // the stop signals to this thread's signalfd.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);

  devsim::Device device(profile);
  devsim::scanner::Scanner scanner;  // the scan side: TCP 53550, its datagrams, its USB interface
  devsim::scanner::AnswerOnSearchPort(device, scanner);
  device.setLogger(say);
  device.setFaults(faults);
  if (condition) device.setCondition(*condition);
  // A zero service set skips the network side entirely, for example when only --usb-socket is
  // wanted.
  if (services != 0 && !device.start(address, services)) {
    std::cerr << "orvan-devsim: " << device.lastError() << "\n";
    return 1;
  }
  if (!usbSocket.empty() && !device.serveUsbPrinter(usbSocket)) {
    std::cerr << "orvan-devsim: " << device.lastError() << "\n";
    return 1;
  }
  // The scan protocol is served only when the search service is on.
  if ((services & devsim::kSearchService) && !scanner.Start(address, false)) {
    std::cerr << "orvan-devsim: cannot serve the scan protocol on " << address << "\n";
    return 1;
  }
  if (!usb.dir.empty() && !plug(device, usb, devsim::scanner::StillImageHandler(scanner))) return 1;
  for (const auto& e : device.endpoints()) say("listening on " + e);
  say("device " + profile.reportedModelName() + " ready");
  // The round is built once startup is done, so its first step comes one period after the ready
  // line.
  Round round(cycleMs);

  bool readInput = true;
  std::string pending;
  for (;;) {
    // A descriptor of -1 makes poll skip the stdin entry once input has ended.
    pollfd fds[2] = {{signals, POLLIN, 0}, {readInput ? STDIN_FILENO : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, round.timeout());
    // The round is checked on every wake, whether poll timed out or saw input.
    round.stepWhenDue(device);
    // A time-out or a failed poll, such as one interrupted by a signal, just loops.
    if (ready <= 0) continue;
    // The signal entry is checked first, so a stop signal wins over input arriving at the same
    // time.
    if (fds[0].revents & POLLIN) break;
    // POLLHUP is taken too, so a closed pipe is read, returns 0 and turns input off.
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buffer[512];
      ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) {
        readInput = false;  // no more commands; run until a signal
        continue;
      }
      pending.append(buffer, static_cast<std::size_t>(n));
      bool quit = false;
      // Each complete line is run and removed; a partial line stays in pending for the next read.
      for (auto nl = pending.find('\n'); nl != std::string::npos && !quit; nl = pending.find('\n')) {
        quit = !runCommand(device, scanner, usb, round, pending.substr(0, nl));
        pending.erase(0, nl + 1);
      }
      // Lines after "quit" in the same read are not run.
      if (quit) break;
      // Text without a newline is dropped once it passes 4096 bytes.
      if (pending.size() > 4096) pending.clear();
    }
  }
  // This point is reached on a signal or on "quit".
  device.stop();
  say("stopped");
  return 0;
}
