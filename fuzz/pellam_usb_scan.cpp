// Pellam's job over USB: the scan session on the simulated device's
// still-image interface (the engine's own device file code: overlapped bulk
// reads and writes, the status as vendor requests), plugged into the
// machine of the fuzzer's workspace. The device takes every command and
// answers each bulk IN with the next piece of the fuzz input: the open-job
// reply, then the page as chunks or raw lines. Once the input is used up,
// its reads stall, as an unplugged device's do. The status replies carry the
// request's token and the input's fault byte. scripts/run-fuzz bounds each
// input's time and memory as for the JPEG page.
#include "fuzz_support.h"
#include "pellam_scan_job.h"

#include <devsim/device.h>
#include <devsim/usb_wire.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

namespace usb = devsim::usb;

constexpr uint8_t kStatusOut = 0x70, kStatusIn = 0x71;

// The device's side of one input: what it sends, and how.
class ScriptedScanner {
 public:
  void Play(const uint8_t* data, size_t size, size_t piece, uint8_t fault) {
    std::lock_guard lock(mutex_);
    data_ = data;
    size_ = size;
    at_ = 0;
    piece_ = piece;
    fault_ = fault;
    status_.clear();
  }
  usb::Reply Serve(const usb::Request& request) {
    std::lock_guard lock(mutex_);
    usb::Reply reply;
    switch (request.type) {
      case usb::RequestType::BulkOut:
        break;  // every command is taken
      case usb::RequestType::BulkIn: {
        if (at_ == size_) {
          reply.status = usb::Status::Stalled;
          break;
        }
        const size_t take = std::min({size_ - at_, piece_, size_t{request.length}});
        reply.payload.assign(data_ + at_, data_ + at_ + take);
        at_ += take;
        break;
      }
      case usb::RequestType::VendorOut:
        if (request.request == kStatusOut) status_ = request.payload;
        break;
      case usb::RequestType::VendorIn:
        if (request.request != kStatusIn || status_.size() < scan::kStatusRequestSize) {
          reply.status = usb::Status::Stalled;
          break;
        }
        reply.payload.assign(std::min<size_t>(80, request.length), 0);
        if (reply.payload.size() == 80) {
          std::memcpy(reply.payload.data(), status_.data(), 4);
          reply.payload[scan::port_status::kReplyMark] = scan::port_status::kReplyMarkValue;
          std::memcpy(&reply.payload[scan::port_status::kToken], &status_[8], 4);
          reply.payload[scan::port_status::kFault] = fault_;
        }
        break;
      default:
        reply.status = usb::Status::Stalled;
    }
    return reply;
  }

 private:
  std::mutex mutex_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0, at_ = 0, piece_ = 1;
  uint8_t fault_ = 0;
  std::vector<uint8_t> status_;
};

struct PluggedScanner {
  ScriptedScanner script;
  devsim::Device device;
  std::wstring path;
  PluggedScanner() {
    const auto sockets = fuzz::Workspace() / "usb";
    std::filesystem::create_directories(sockets);
    if (!device.plugUsb(sockets.string(), 0, [this](const usb::Request& r) { return script.Serve(r); })) std::abort();
    const auto paths = device.usbDevicePaths();
    if (paths.size() != 2) std::abort();
    path = paths[1];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PluggedScanner scanner;
  if (size < 4) return 0;
  // Byte 0: the job's flags (fuzz::ScanOnePage) and the open-job form (bits
  // 4-5), as for the network; byte 1: the page; byte 2:
  // the most bytes one bulk IN gives (times 64, at least 1); byte 3: the
  // status replies' fault byte. The rest is what the device sends.
  const size_t piece = std::max<size_t>(1, size_t{data[2]} * 64);
  scanner.script.Play(data + 4, size - 4, piece, data[3]);
  pellam::tagProjectInfo family = pellam::BuiltInProjects().front();
  family.openJobVariant = (data[0] >> 4) % 3;
  pellam::PScanSession session;
  if (session.SelectPort(scanner.path.c_str(), family) != 1 || !session.port().Open(L"")) __builtin_trap();
  fuzz::ScanOnePage(session, data[0], data[1]);
  return 0;
}
