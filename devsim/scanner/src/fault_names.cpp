// The scanner's faults by name: one table serves the parser and the help.
#include <devsim_scanner/scanner.h>

#include <charconv>
#include <cstdint>
#include <optional>

namespace devsim::scanner {

namespace {

enum class Takes { Nothing, Count, Word };

struct FaultName {
  const char* name;
  Takes takes;
  const char* help;
  // Sets the fault from its value (0 or the word's index when it takes none);
  // false for a value out of its range.
  bool (*apply)(ScanFaults&, uint64_t);
};

const char* const kAfterCancelWords[] = {"stops", "ends-page", "drips", "junk-headers"};

// A byte count that fits the fault's field.
bool ByteCount(long& field, uint64_t value) {
  if (value > static_cast<uint64_t>(INT32_MAX)) return false;
  field = static_cast<long>(value);
  return true;
}

const FaultName kFaults[] = {
    {"refuse-job", Takes::Nothing, "the open-job is answered with job id -1",
     [](ScanFaults& f, uint64_t) { return f.refuseJob = true; }},
    {"one-job-at-a-time", Takes::Nothing, "another job is refused while one is open (until its end-job)",
     [](ScanFaults& f, uint64_t) { return f.oneJobAtATime = true; }},
    {"silent-open-job", Takes::Nothing, "the open-job goes unanswered",
     [](ScanFaults& f, uint64_t) { return f.silentOpenJob = true; }},
    {"open-job-late", Takes::Count, "=MS: the open-job's reply leaves MS after its command",
     [](ScanFaults& f, uint64_t v) {
       f.openJobLateMs = v;
       return true;
     }},
    {"short-job-reply", Takes::Nothing, "the open-job's reply stops before its job id",
     [](ScanFaults& f, uint64_t) { return f.shortJobReply = true; }},
    {"busy", Takes::Nothing, "the side channel says busy, the status state 3",
     [](ScanFaults& f, uint64_t) { return f.busy = true; }},
    {"warming-up", Takes::Nothing, "the status state 2", [](ScanFaults& f, uint64_t) { return f.warmingUp = true; }},
    {"silent-status", Takes::Nothing, "side-channel status requests go unanswered",
     [](ScanFaults& f, uint64_t) { return f.silentStatus = true; }},
    {"status-late", Takes::Count, "=MS: side-channel status replies leave MS after their requests",
     [](ScanFaults& f, uint64_t v) {
       f.statusLateMs = v;
       return true;
     }},
    {"silent-data-status", Takes::Nothing, "the status command goes unanswered",
     [](ScanFaults& f, uint64_t) { return f.silentDataStatus = true; }},
    {"wrong-status-token", Takes::Nothing, "the status reply carries another token",
     [](ScanFaults& f, uint64_t) { return f.wrongStatusToken = true; }},
    {"split-replies", Takes::Nothing, "replies leave in two parts",
     [](ScanFaults& f, uint64_t) { return f.splitReplies = true; }},
    {"jam-after", Takes::Count, "=BYTES: the page stops there and the side channel reports a jam",
     [](ScanFaults& f, uint64_t v) { return ByteCount(f.jamAfterBytes, v); }},
    {"stall-after", Takes::Count, "=BYTES: the page stops there",
     [](ScanFaults& f, uint64_t v) { return ByteCount(f.stallAfterBytes, v); }},
    {"drop-after", Takes::Count, "=BYTES: the connection is closed there",
     [](ScanFaults& f, uint64_t v) { return ByteCount(f.dropAfterBytes, v); }},
    {"garbage", Takes::Nothing, "page data is noise", [](ScanFaults& f, uint64_t) { return f.garbage = true; }},
    {"bad-chunk-length", Takes::Nothing, "JPEG chunk headers claim a negative length",
     [](ScanFaults& f, uint64_t) { return f.badChunkLength = true; }},
    {"extra-page", Takes::Nothing, "each page is sent twice",
     [](ScanFaults& f, uint64_t) { return f.extraPage = true; }},
    {"after-cancel", Takes::Word, "=stops|ends-page|drips|junk-headers: what follows a cancel",
     [](ScanFaults& f, uint64_t v) {
       f.afterCancel = static_cast<AfterCancel>(v);
       return true;
     }},
    {"chunk-delay", Takes::Count, "=MS: a pause before each chunk or band",
     [](ScanFaults& f, uint64_t v) {
       f.chunkDelayMs = v;
       return true;
     }},
    {"slow-scan", Takes::Count, "=MS: real ms a page's scan takes beyond its rendering",
     [](ScanFaults& f, uint64_t v) {
       f.slowScanMs = v;
       return true;
     }},
};

std::optional<uint64_t> ValueOf(const FaultName& fault, std::optional<std::string_view> text) {
  if (fault.takes == Takes::Nothing) return text ? std::nullopt : std::optional<uint64_t>(0);
  if (!text) return std::nullopt;
  if (fault.takes == Takes::Word) {
    for (uint64_t i = 0; i < std::size(kAfterCancelWords); ++i)
      if (*text == kAfterCancelWords[i]) return i;
    return std::nullopt;
  }
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  return value;
}

}  // namespace

bool ApplyFaultByName(ScanFaults& faults, std::string_view item) {
  const auto eq = item.find('=');
  const std::string_view name = item.substr(0, eq);
  const auto text = eq == std::string_view::npos ? std::nullopt : std::optional(item.substr(eq + 1));
  for (const FaultName& fault : kFaults) {
    if (name != fault.name) continue;
    const auto value = ValueOf(fault, text);
    ScanFaults changed = faults;
    if (!value || !fault.apply(changed, *value)) return false;
    faults = changed;
    return true;
  }
  return false;
}

std::string FaultNamesHelp() {
  std::string help;
  for (const FaultName& fault : kFaults)
    help += std::string("  ") + fault.name + (fault.takes == Takes::Nothing ? " " : "") + fault.help + "\n";
  return help;
}

}  // namespace devsim::scanner
