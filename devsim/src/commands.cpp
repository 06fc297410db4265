// What the device does with the elements of a setting text, and the
// conditions it shows.
#include "device_impl.h"

#include <algorithm>
#include <chrono>

namespace devsim {
namespace {

// Output checks by keyword, and the block 71 byte that reports each.
struct OutputCheck {
  std::string_view keyword;
  std::uint8_t resultByte;
};
constexpr OutputCheck kOutputChecks[] = {
    {"OUTPUTCHECKMAINMOTOR", 19}, {"OUTPUTCHECKMIDDLE", 20},   {"OUTPUTCHECKTRAY1", 21},
    {"OUTPUTCHECKBPTRAY", 22},    {"OUTPUTCHECKREGIST", 23},   {"OUTPUTCHECKRESERVER", 24},
    {"OUTPUTCHECKFANHIGH", 25},   {"OUTPUTCHECKFANLOW", 26},   {"OUTPUTCHECKERASE", 27},
    {"OUTPUTCHECKPOLYGON", 28},   {"OUTPUTCHECKDPNORMAL", 30}, {"OUTPUTCHECKDPREVERSE", 31}};
constexpr std::uint8_t kOutputCheckCompleted = 3;
constexpr std::uint8_t kIllegalNumber = 2;

// Remote-service actions and their outcome byte in block 103.
struct RemoteAction {
  std::string_view keyword;
  std::uint8_t outcomeByte;
};
constexpr RemoteAction kRemoteActions[] = {{"EXECUTEREFERENCE", 60}, {"EXECUTEREGISTRATION", 61}, {"COMMUTEST", 62}};
constexpr std::uint8_t kRemoteBlock = 103;

// Maintenance units whose EM counters a command clears: the counters, the
// remaining level in block 71 and the remaining life the status panel shows.
struct Counter {
  std::uint8_t block = 0, offset = 0;  // block 0: no counter
};
struct UnitClear {
  std::string_view keyword;
  std::array<Counter, 2> counters;
  std::uint8_t levelByte, lifeByte;
};
constexpr UnitClear kUnitClears[] = {
    {"CLEARTRANSFER", {{{70, 60}, {71, 36}}}, 5, 7},
    {"CLEARPAPERCOUNTER", {{{71, 60}, {}}}, 6, 20},
    {"CLEARFUSINGUINT", {{{71, 32}, {71, 40}}}, 7, 6},
};
constexpr std::uint8_t kFullLife = 100;

// Clearing the engine memory clears the engine's counters: the three units'
// (above), the total engine counter, the power-on and the sleep recovery
// counts.
constexpr Counter kEngineCounters[] = {{71, 56}, {72, 48}, {72, 52}};

// Passwords, keys and access codes do not go into the log.
constexpr std::string_view kSecrets[] = {"SMTPPASSWORD", "WPAPASS",         "WEPKEY",         "WIFIDIRECTPASSWORD",
                                         "PINCODE",      "HTTPPROXAUTPASS", "ADMINACCESSCODE"};

std::string shownValue(const TyvElement& e) {
  if (std::find(std::begin(kSecrets), std::end(kSecrets), e.keyword) != std::end(kSecrets))
    return "(" + std::to_string(e.value.size()) + " bytes, not shown)";
  return "\"" + e.value + "\"";
}

std::uint32_t wallSeconds() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(platform::clock::wallNow().time_since_epoch()).count());
}

}  // namespace

// The log line goes out before the text is counted, so that a waiter on the
// count finds it written.
void Device::Impl::refuseText(std::size_t bytes, const std::string& peer, const std::string& why) {
  log(peer + ": text of " + std::to_string(bytes) + " bytes refused: " + why);
  {
    std::lock_guard lock(mutex);
    ++refused;
  }
  changed.notify_all();
}

void Device::Impl::takeElements(const std::vector<TyvElement>& elements, Transport via, const std::string& peer,
                                bool endsText) {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(mutex);
    for (const TyvElement& e : elements) {
      const bool command = isCommand(e.keyword);
      const std::string shown = e.keyword + " = " + shownValue(e);
      if (command) {
        commands.push_back({e.keyword, e.value, via});
        runCommand(e);
      }
      switch (applySetting(blocks, e)) {
        case ElementOutcome::Applied:
          applied.push_back({e.keyword, e.value, via});
          lines.push_back(peer + ": " + shown);
          break;
        case ElementOutcome::BadValue:
          lines.push_back(peer + ": " + shown + " ignored: not a value of this setting");
          break;
        case ElementOutcome::Ignored:
          lines.push_back(peer + ": " + shown + (command ? " (command)" : " ignored: no such setting"));
          break;
      }
    }
    settleNetwork(blocks);
  }
  if (endsText) lines.push_back(peer + ": text of " + std::to_string(elements.size()) + " element(s) taken");
  for (const auto& line : lines) log(line);
  if (!endsText) return;
  {
    std::lock_guard lock(mutex);
    ++taken;
  }
  changed.notify_all();
}

void Device::Impl::runCommand(const TyvElement& e) {
  if (e.keyword == "TESTPAGE") {
    addJob(blocks, {e.value, "device", 1}, 2, wallSeconds());
    countPages(blocks, 1, false);
    return;
  }
  if (e.keyword == "INITIALIZE" && e.value == "ON") {  // factory defaults; the address stays
    const std::array<std::uint8_t, 4> mask{255, 0, 0, 0};
    blocks = initialBlocks(profile);
    setWiredAddress(blocks, wiredAddress, mask);
    return;
  }
  if (auto check = std::find_if(std::begin(kOutputChecks), std::end(kOutputChecks),
                                [&](const OutputCheck& c) { return c.keyword == e.keyword; });
      check != std::end(kOutputChecks)) {
    // The unit switches; the check reports that it was carried out.
    const std::string unit(e.keyword);
    const bool on = e.value == "ON", off = e.value == "OFF";
    std::erase(unitsOn, unit);
    if (on) unitsOn.push_back(unit);
    if (!faults.serviceResultsWithheld)
      blocks[71][check->resultByte] = on || off ? kOutputCheckCompleted : kIllegalNumber;
    return;
  }
  if (auto action = std::find_if(std::begin(kRemoteActions), std::end(kRemoteActions),
                                 [&](const RemoteAction& a) { return a.keyword == e.keyword; });
      action != std::end(kRemoteActions) && e.value == "ON") {
    blocks[kRemoteBlock][action->outcomeByte] = 0;
    if (faults.serviceResultsWithheld) return;
    const std::uint8_t byte = action->outcomeByte, outcome = remoteAnswer.outcome;
    loop.after(remoteAnswer.delayMs, [this, byte, outcome] {
      std::lock_guard lock(mutex);
      blocks[kRemoteBlock][byte] = outcome;
    });
    return;
  }
  if (auto unit = std::find_if(std::begin(kUnitClears), std::end(kUnitClears),
                               [&](const UnitClear& u) { return u.keyword == e.keyword; });
      unit != std::end(kUnitClears) && e.value == "ON") {
    for (const Counter& c : unit->counters)
      if (c.block != 0) putNumber(blocks[c.block], c.offset, 4, 0);
    blocks[71][unit->levelByte] = kFullLife;
    blocks[1][unit->lifeByte] = kFullLife;
    return;
  }
  if (e.keyword == "CLEARENGINEMEMORY" && e.value == "ON") {
    for (const UnitClear& u : kUnitClears)
      for (const Counter& c : u.counters)
        if (c.block != 0) putNumber(blocks[c.block], c.offset, 4, 0);
    for (const Counter& c : kEngineCounters) putNumber(blocks[c.block], c.offset, 4, 0);
    return;
  }
  if (e.keyword == "REMOTECONFIRM" && e.value.size() == 1 && e.value[0] >= '0' && e.value[0] <= '2') {
    blocks[kRemoteBlock][60 + (e.value[0] - '0')] = 0;  // the outcome has been seen
  }
}

}  // namespace devsim
