// The scanner's faults by name: one table serves the parser and the help.
#include <devsim_scanner/scanner.h>

#include <charconv>
#include <cstdint>
#include <optional>

namespace devsim::scanner {

namespace {

// What follows a fault's '=': nothing (the bare name), a decimal count, or one of
// kAfterCancelWords.
enum class Takes { Nothing, Count, Word };

// How a fault is set: what its value is, and how it goes into the faults
// (0 or the word's index when it takes none); false for a value out of its
// range.
struct Setter {
  Takes takes;
  // Gets the value ValueOf parsed and writes it; false rejects it, and ApplyFaultByName then keeps
  // the caller's faults as they were.
  bool (*apply)(ScanFaults&, uint64_t);
};

// A fault that is on or off.
template <bool ScanFaults::*field>
constexpr Setter flag{Takes::Nothing, [](ScanFaults& f, uint64_t) { return f.*field = true; }};

// A byte count that fits the fault's field.
template <long ScanFaults::*field>
constexpr Setter bytes{Takes::Count, [](ScanFaults& f, uint64_t v) {
                         // Counts above INT32_MAX are refused so that the cast keeps the value
                         // even where long is 32 bits: jam-after=3000000000 fails.
                         if (v > static_cast<uint64_t>(INT32_MAX)) return false;
                         f.*field = static_cast<long>(v);
                         return true;
                       }};

// A time in milliseconds, any.
template <uint64_t ScanFaults::*field>
constexpr Setter millis{Takes::Count, [](ScanFaults& f, uint64_t v) {
                          f.*field = v;
                          return true;
                        }};

// A word's index here is what afterCancel casts to AfterCancel, so this order must follow that
// enum's values.
const char* const kAfterCancelWords[] = {"stops", "ends-page", "drips", "junk-headers"};

constexpr Setter afterCancel{Takes::Word, [](ScanFaults& f, uint64_t v) {
                               f.afterCancel = static_cast<AfterCancel>(v);
                               return true;
                             }};

struct FaultName {
  const char* name;
  const char* help;
  Setter set;
};

// A short name, so that each fault's entry fits one line.
using Faults = ScanFaults;

// Names are matched exactly and in this order. Help text that starts with '=' belongs to a fault
// taking a value, and FaultNamesHelp joins it to the name with no space.
const FaultName kFaults[] = {
    {"refuse-job", "the open-job is answered with job id -1", flag<&Faults::refuseJob>},
    {"one-job-at-a-time", "another job is refused while one is open (until its end-job)", flag<&Faults::oneJobAtATime>},
    {"silent-open-job", "the open-job goes unanswered", flag<&Faults::silentOpenJob>},
    {"open-job-late", "=MS: the open-job's reply leaves MS after its command", millis<&Faults::openJobLateMs>},
    {"hold-open-job", "the open-job's reply waits until the faults are set without it", flag<&Faults::holdOpenJob>},
    {"short-job-reply", "the open-job's reply stops before its job id", flag<&Faults::shortJobReply>},
    {"busy", "the side channel says busy, the status state 3", flag<&Faults::busy>},
    {"warming-up", "the status state 2", flag<&Faults::warmingUp>},
    {"silent-status", "side-channel status requests go unanswered", flag<&Faults::silentStatus>},
    {"status-late", "=MS: side-channel status replies leave MS after their requests", millis<&Faults::statusLateMs>},
    {"silent-data-status", "the status command goes unanswered", flag<&Faults::silentDataStatus>},
    {"wrong-status-token", "the status reply carries another token", flag<&Faults::wrongStatusToken>},
    {"split-replies", "replies leave in two parts", flag<&Faults::splitReplies>},
    {"jam-after", "=BYTES: the page stops there and the side channel reports a jam", bytes<&Faults::jamAfterBytes>},
    {"stall-after", "=BYTES: the page stops there", bytes<&Faults::stallAfterBytes>},
    {"drop-after", "=BYTES: the connection is closed there", bytes<&Faults::dropAfterBytes>},
    {"garbage", "page data is noise", flag<&Faults::garbage>},
    {"bad-chunk-length", "JPEG chunk headers claim a negative length", flag<&Faults::badChunkLength>},
    {"extra-page", "each page is sent twice", flag<&Faults::extraPage>},
    {"after-cancel", "=stops|ends-page|drips|junk-headers: what follows a cancel", afterCancel},
    {"chunk-delay", "=MS: a pause before each chunk or band", millis<&Faults::chunkDelayMs>},
    {"slow-scan", "=MS: real ms a page's scan takes beyond its rendering", millis<&Faults::slowScanMs>},
};

// Gives the fault's value, or nullopt to refuse the item: a flag takes no '=' and yields 0
// (refuse-job=1 fails), while a count or word needs one.
std::optional<uint64_t> ValueOf(const FaultName& fault, std::optional<std::string_view> text) {
  if (fault.set.takes == Takes::Nothing) return text ? std::nullopt : std::optional<uint64_t>(0);
  if (!text) return std::nullopt;
  // A word gives its index: after-cancel=drips yields 2, and an unknown or differently cased word
  // fails.
  if (fault.set.takes == Takes::Word) {
    for (uint64_t i = 0; i < std::size(kAfterCancelWords); ++i)
      if (*text == kAfterCancelWords[i]) return i;
    return std::nullopt;
  }
  uint64_t value = 0;
  // Decimal only, and all of the text must be digits: 12ms, an empty value, -5 and values beyond
  // uint64_t are each refused.
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  return value;
}

}  // namespace

// Splits at the first '=', so stall-after=4096 sets stallAfterBytes to 4096 while drop-after=1=2
// fails on its value; an unknown name returns false.
bool ApplyFaultByName(ScanFaults& faults, std::string_view item) {
  const auto eq = item.find('=');
  const std::string_view name = item.substr(0, eq);
  const auto text = eq == std::string_view::npos ? std::nullopt : std::optional(item.substr(eq + 1));
  for (const FaultName& fault : kFaults) {
    if (name != fault.name) continue;
    const auto value = ValueOf(fault, text);
    // The setter works on a copy, so a refused value leaves `faults` untouched.
    ScanFaults changed = faults;
    if (!value || !fault.set.apply(changed, *value)) return false;
    faults = changed;
    return true;
  }
  return false;
}

// One line per fault, indented two spaces: a flag reads as its name, a space and its help; a fault
// with a value reads, for example, as chunk-delay=MS: a pause before each chunk or band.
std::string FaultNamesHelp() {
  std::string help;
  for (const FaultName& fault : kFaults)
    help += std::string("  ") + fault.name + (fault.set.takes == Takes::Nothing ? " " : "") + fault.help + "\n";
  return help;
}

}  // namespace devsim::scanner
