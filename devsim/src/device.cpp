// Device: lifecycle, model access, status over time and faults.
#include "device_impl.h"

#include <unistd.h>

#include <array>
#include <chrono>

namespace devsim {
namespace {

// Pairs each condition's text name with its value; the two lookups below search this one table in
// opposite directions.
struct NamedCondition {
  std::string_view name;
  Condition condition;
};
constexpr NamedCondition kConditions[] = {
    {"ready", Condition::Ready},
    {"warming-up", Condition::WarmingUp},
    {"printing", Condition::Printing},
    {"energy-saver", Condition::EnergySaver},
    {"paper-out-tray1", Condition::PaperOutTray1},
    {"paper-out-tray2", Condition::PaperOutTray2},
    {"paper-out-bypass", Condition::PaperOutBypass},
    {"jam", Condition::Jam},
    {"toner-low", Condition::TonerLow},
    {"toner-empty", Condition::TonerEmpty},
    {"cover-open", Condition::CoverOpen},
};

}  // namespace

// Linear search by exact, case-sensitive match; a name not in the table gives nullopt.
std::optional<Condition> conditionFromName(std::string_view name) {
  for (const auto& c : kConditions)
    if (c.name == name) return c.condition;
  return std::nullopt;
}

// A condition that has no entry in the table comes back as "?".
std::string_view conditionName(Condition condition) {
  for (const auto& c : kConditions)
    if (c.condition == condition) return c.name;
  return "?";
}

// Unwatches each descriptor before closing it, so the loop never polls a closed number. Afterwards
// only the endpoints that begin with "unix " are kept.
void Device::Impl::closeNetwork() {
  for (int fd : {udpCommand.get(), udpSearch.get(), searchGroup.get()})
    if (fd >= 0) loop.unwatch(fd);
  udpCommand.reset();
  udpSearch.reset();
  searchGroup.reset();
  tcp.reset();
  std::lock_guard lock(mutex);
  std::erase_if(endpoints, [](const std::string& e) { return !e.starts_with("unix "); });
}

Device::Device(Profile profile) : impl_(std::make_unique<Impl>(std::move(profile))) {}

Device::~Device() { stop(); }

// Serialized by serviceMutex. A second start is refused while any network service is still open.
bool Device::start(const std::string& address, unsigned services) {
  Impl& d = *impl_;
  std::lock_guard guard(d.serviceMutex);
  if (d.udpCommand || d.udpSearch || d.tcp) return d.fail("already started");
  if (!d.openNetwork(address, services)) {
    const bool wasRunning = d.loop.running();
    // closeNetwork needs the loop stopped. The loop is restarted only if it was running before,
    // because USB services may still depend on it.
    d.loop.stop();  // the loop may already watch what opened before the failure
    d.closeNetwork();
    if (wasRunning) d.loop.start();
    return false;
  }
  {
    std::lock_guard lock(d.mutex);
    if (d.wiredAddress != std::array<std::uint8_t, 4>{0, 0, 0, 0})
      setWiredAddress(d.blocks, d.wiredAddress, {255, 0, 0, 0});
  }
  d.loop.start();
  return true;
}

bool Device::serveUsbPrinter(const std::string& path) {
  Impl* d = impl_.get();
  // Captures the raw Impl pointer. The destructor calls stop, which stops the loop before impl_ is
  // destroyed.
  bool ok = d->openUsb(path, [d](Connection& c, const usb::Request& r) { return d->printerRequest(c, r); });
  // The loop is started even when opening failed; start does nothing if the loop is already
  // running.
  d->loop.start();
  return ok;
}

bool Device::serveUsbInterface(const std::string& path, UsbHandler handler) {
  bool ok = impl_->openUsb(path, [handler](Connection&, const usb::Request& r) { return handler(r); });
  impl_->loop.start();
  return ok;
}

// The loop is stopped and its timers cleared before the services are closed. Otherwise a pending
// timer or handler could run against a service that has just been closed.
void Device::stop() {
  unplugUsb();
  Impl& d = *impl_;
  d.loop.stop();
  d.loop.clearTimers();  // they may refer to the services closed below
  std::lock_guard lock(d.serviceMutex);
  d.closeNetwork();
  d.usb.clear();
  // Removes the socket files that the USB listeners created in the file system.
  for (const auto& path : d.usbPaths) unlink(path.c_str());
  d.usbPaths.clear();
  std::lock_guard modelLock(d.mutex);
  d.endpoints.clear();
}

std::string Device::lastError() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lastError;
}

void Device::addSearchPortHandler(DatagramHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->searchHandlers.push_back(std::move(handler));
}

Block Device::block(std::uint8_t number) const {
  std::lock_guard lock(impl_->mutex);
  // A number above kHighestBlock gives an all-zero Block, not an error.
  return number <= kHighestBlock ? impl_->blocks[number] : Block{};
}

void Device::setBlock(std::uint8_t number, const Block& block) {
  editBlock(number, [&](Block& b) { b = block; });
}

// `edit` runs while the model mutex is held. Because std::mutex is not recursive, it must not call
// a Device method that locks that mutex.
void Device::editBlock(std::uint8_t number, const std::function<void(Block&)>& edit) {
  if (number > kHighestBlock) return;
  std::lock_guard lock(impl_->mutex);
  edit(impl_->blocks[number]);
}

void Device::setCondition(Condition condition) {
  {
    std::lock_guard lock(impl_->mutex);
    showCondition(impl_->blocks, condition);
  }
  // The log line is written after the model lock has been released.
  impl_->log("status: " + std::string(conditionName(condition)));
}

void Device::scheduleCondition(platform::clock::Ms delay, Condition condition) {
  // Runs on the loop thread after `delay` virtual milliseconds. stop clears this timer if it has
  // not yet run.
  impl_->loop.after(delay, [this, condition] { setCondition(condition); });
  impl_->loop.start();
}

// The job's start time, in wall seconds, identifies its record later. Each page gets its own timer
// at msPerPage × page: with 3 pages and 1000 ms, pages are counted at 1000, 2000 and 3000, and the
// last timer also completes the job.
void Device::print(const PrintJob& job, platform::clock::Ms msPerPage) {
  Impl& d = *impl_;
  const auto start = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(platform::clock::wallNow().time_since_epoch()).count());
  bool duplex;
  {
    std::lock_guard lock(d.mutex);
    addJob(d.blocks, job, 4, start);  // processing
    showCondition(d.blocks, Condition::Printing);
    // Duplex is decided once, when the job starts: the profile must allow it and byte 58 of block
    // 1 must be non-zero.
    duplex = d.profile.duplex && d.blocks[1][58] != 0;
  }
  d.log("print: \"" + job.fileName + "\", " + std::to_string(job.pages) + " page(s)");
  for (std::uint16_t page = 1; page <= job.pages; ++page) {
    d.loop.after(msPerPage * page, [&d, job, page, duplex, start] {
      std::lock_guard lock(d.mutex);
      countPages(d.blocks, 1, duplex);
      if (page < job.pages) return;
      // The job's record, unless it has been pushed out by newer jobs meanwhile.
      for (unsigned i = kJobCount; i-- > 0;) {
        Block& record = d.blocks[jobRecordBlock(i)];
        if (getNumber(record, 58, 2) == 4 && getNumber(record, 60, 4) == start) {
          putNumber(record, 58, 2, 2);  // completed
          break;
        }
      }
      // Ready is shown only while byte 36 of the status block still holds 4; any other value there
      // is left as it is.
      if (d.blocks[kStatusBlock][36] == 4) showCondition(d.blocks, Condition::Ready);
    });
  }
  d.loop.start();
}

void Device::setFaults(const Faults& faults) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->faults = faults;
  }
  // In force when this returns: a connection made afterwards meets the new listener state.
  impl_->loop.call([d = impl_.get()] { d->applyTcpRefusal(); });
}

Faults Device::faults() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->faults;
}

void Device::setRemoteAnswer(const RemoteAnswer& answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->remoteAnswer = answer;
}

std::vector<std::string> Device::unitsSwitchedOn() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->unitsOn;
}

std::vector<Received> Device::commands() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->commands;
}

std::vector<Received> Device::applied() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->applied;
}

std::size_t Device::textsTaken() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->taken;
}

std::size_t Device::textsRefused() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->refused;
}

// Refused texts count toward `count` alongside taken ones, and both totals run from the device's
// creation, not from this call.
bool Device::waitForTexts(std::size_t count, platform::clock::Ms timeoutMs) const {
  std::unique_lock lock(impl_->mutex);
  return platform::clock::waitFor(lock, impl_->changed, timeoutMs,
                                  [&] { return impl_->taken + impl_->refused >= count; });
}

// Guarded by logMutex rather than the model mutex, so replacing the logger does not block model
// access.
void Device::setLogger(std::function<void(const std::string&)> logger) {
  std::lock_guard lock(impl_->logMutex);
  impl_->logger = std::move(logger);
}

std::vector<std::string> Device::endpoints() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->endpoints;
}

}  // namespace devsim
