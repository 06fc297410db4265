// The scan protocol: job commands on the data channel, page data with its
// time limits, and the status side channel (UDP 53550).
#pragma once

#include "job_parameters.h"
#include "scan_port.h"

#include <scan_common/scan_codes.h>

#include <win/base.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace pellam {

// One scanner family the engine knows.
struct tagProjectInfo {
  std::wstring name;
  int id = 0;
  uint16_t vid = 0, pid = 0;
  uint8_t interfaceNumber = 0;
  uint32_t flags = 0;
  char tag[4] = {};
  int tagLength = 0;
  int openJobVariant = 0;
};
// The family that SetPortName selects.
constexpr int kScannerFamilyId = 4;
// The built-in family table.
std::vector<tagProjectInfo> BuiltInProjects();

// The families the engine knows, searched by id.
class PProjects {
 public:
  PProjects() = default;
  explicit PProjects(std::vector<tagProjectInfo> rows) : rows_(std::move(rows)) {}
  virtual ~PProjects() = default;

  void RemoveAll() { rows_.clear(); }
  void Add(const tagProjectInfo& row) { rows_.push_back(row); }
  // The first row with that id, copied to `row`; false when there is none.
  bool FindProject(int id, tagProjectInfo& row) const;
  const std::vector<tagProjectInfo>& rows() const { return rows_; }

 private:
  std::vector<tagProjectInfo> rows_;
};

// Asked at each receive of a wait for the scanner: true once the caller has
// cancelled, which ends the wait (an empty check never does).
using CancelCheck = std::function<bool()>;

// The side channel's 12-byte request with the family's tag and a token.
std::vector<uint8_t> StatusRequest(const tagProjectInfo& family, uint32_t token);
// Three rounds of the request to scanner:53550 on the bound socket `s`, each
// waiting up to ten times 100 ms for a reply, and never longer than that
// from its request, whatever other hosts send; the first datagram from the
// scanner's address with the reply mark wins; a cancel ends the wait within
// 100 ms (0). Closes the socket. 1 or 0.
int ExchangePortStatus(SOCKET& s, int family, const std::wstring& scanner, const std::vector<uint8_t>& request,
                       uint8_t* out, const CancelCheck& cancelled = {});

// The status exchange over a still-image interface, on a handle of its own:
// request 0x70, then up to ten 0x71 replies `pauseMs` apart until one echoes
// the token, a cancel ending the pauses (0). 1 with the 80 bytes, else 0.
int ExchangeUsbPortStatus(const std::wstring& path, const tagProjectInfo& family, DWORD pauseMs, uint8_t* out,
                          const CancelCheck& cancelled = {});

// Fed what a drain throws away: true once the page's last byte has gone by.
using PageEndCheck = std::function<bool(std::span<const uint8_t>)>;

class PScanSession {
 public:
  enum Command : int32_t {
    kStatus = 1,
    kOpenJob = 2,
    kParameters = 3,
    kStartPage = 4,
    kCancel = 12,
    kEndJob = 13,
    kEndPage = 30,
  };
  static constexpr ULONGLONG kReplyLimitMs = 120000;
  static constexpr ULONGLONG kUsbDataLimitMs = 35000;
  static constexpr ULONGLONG kNetDataLimitMs = 60000;
  static constexpr ULONGLONG kSilentSideLimitMs = 20000;
  static constexpr ULONGLONG kDrainQuietMs = 3000;
  // However much a scanner goes on sending after a cancel, the drain ends
  // this long after it began, and the channel is closed.
  static constexpr ULONGLONG kDrainLimitMs = 10000;
  static constexpr int kStatusReads = 11;
  static constexpr DWORD kUsbStatusPauseMs = 500;
  // A wait that a cancel may end looks at it at least this often.
  static constexpr DWORD kCancelSliceMs = 500;

  PScanSession() = default;
  ~PScanSession();
  PScanSession(const PScanSession&) = delete;
  PScanSession& operator=(const PScanSession&) = delete;

  // Closes the channel, classifies the port and selects the family; 0 when
  // cancelled while the channel was still listened on (see Settle).
  int SelectPort(const wchar_t* name, const tagProjectInfo& family, const CancelCheck& cancelled = {});
  // Opens the data channel (1), from the local address the side channel
  // last used when the scanner's subnet has none; a cancel ends the connect (0).
  int OpenChannel(const CancelCheck& cancelled = {});
  // Closes the data channel; one still listened on for a cancelled open's
  // late reply is closed once that is over.
  void CloseChannel();
  // 0 with the reply that echoes the token; -31, -32 (also when no reply
  // echoed it), or kScanCancelled. A late open-job reply already waiting is
  // taken first (see TakeStale).
  int QueryStatus(uint8_t status[12], const CancelCheck& cancelled = {});
  // 0, -22, -31, -32 or kScanCancelled (no job opened). A scanner asked for
  // a job is listened to after a cancel, behind the caller, for the job it
  // may still open, which is then ended on it (see ListenForLateOpen). What
  // already waits on the channel is thrown away first (see TakeStale).
  int OpenJob(uint8_t sourceCode, const CancelCheck& cancelled = {});
  int SendParameters(const ParamBlock& block);
  int StartPage();
  int EndPage();
  int EndJob();
  int SendCancel();
  // Fills `size` bytes; 0 (also when a cancel was sent or `cancelled`
  // meanwhile, with `received` telling how many came), -2, -31 or -32.
  int ReadData(uint8_t* buffer, size_t size, size_t* received = nullptr, const CancelCheck& cancelled = {});
  // Throws away what comes after a cancel until the scanner shows the page
  // is over (`pageEnded`, or the channel closed: -31) or falls quiet (-32),
  // for kDrainLimitMs at most: a scanner still sending then has its job
  // ended and its channel closed (-31). -2 for a jam.
  int Drain(const PageEndCheck& pageEnded = {});
  // The side channel: 1 with the 80 bytes (when `out` is given), else 0
  // (also once `cancelled`).
  int GetPortStatus(uint8_t* out, const CancelCheck& cancelled = {});

  PScanPort& port() { return port_; }
  const tagProjectInfo& family() const { return family_; }
  bool jobOpen() const { return jobOpen_; }
  bool cancelSent() const { return cancelSent_; }

 private:
  int SendCommand(int32_t code, int32_t id);
  // One receive as PScanPort::Receive makes it, looking at `cancelled`
  // every kCancelSliceMs: the count, 0 when nothing came or the caller
  // cancelled, negative on failure.
  int ReceiveUnlessCancelled(void* buffer, int size, const CancelCheck& cancelled);
  // The rest of an open-job reply (`partial` came before the cancel) is read
  // until kDrainLimitMs after the cancel, and the job it opens ended on the
  // scanner: a scanner that takes one job at a time would refuse every later
  // one. On a thread of its own, so that the cancel ends the caller's wait
  // at once; the channel's next user waits for it (Settle), the session's
  // end gives it up.
  void ListenForLateOpen(std::vector<uint8_t> partial);
  void EndLateJob(std::vector<uint8_t> reply, ULONGLONG until);
  // Ends the job a whole open-job reply names, if any.
  void EndJobOpenedBy(const std::vector<uint8_t>& reply);
  // Reads what already waits on the channel, without waiting: bytes the
  // scanner sent after its reader had gone (a late open-job reply that came
  // after its listener gave up, data after a drain ended) stay in a USB pipe,
  // which outlives ClosePort and OpenPort, and the next command would read
  // them as its reply. The rest of a reply its listener gave up on comes
  // first in line: its job is ended. `everything` reads on past it, for the
  // drain's bound at most (-31 for a scanner still sending then), unless
  // `cancelled` first (kScanCancelled).
  int TakeStale(bool everything, const CancelCheck& cancelled = {});
  // Waits for the listener to end, unless `cancelled` comes first: false
  // then, and the channel is left to the listener.
  bool Settle(const CancelCheck& cancelled = {});
  int GetNetPortStatus(uint8_t* out, const CancelCheck& cancelled);
  int Exchange(SOCKET& s, int family, const std::wstring& scanner, uint8_t* out, const CancelCheck& cancelled);
  // An empty read polls the side channel: -2 for a jam, -31 after 20 s
  // without status since the last data, else 0 to wait on (also once
  // cancelled, which the read then sees).
  int PollWhileWaiting(ULONGLONG lastData, const CancelCheck& cancelled);

  PScanPort port_;
  tagProjectInfo family_;
  std::wstring localAddress_;
  // The worker and a cancel from the caller's UI thread both read these.
  std::atomic<int32_t> jobId_{0};
  std::atomic<bool> jobOpen_{false}, pageStarted_{false};
  std::atomic<bool> cancelSent_{false};
  // The listener for a cancelled open's late reply, and whether the channel
  // is to be closed when it is done.
  std::mutex lateOpenMutex_;
  std::condition_variable lateOpenEnded_;
  std::thread lateOpen_;
  bool lateOpenRunning_ = false;
  bool closeAfterLateOpen_ = false;
  // Set as the session ends: the listener stops listening.
  std::atomic<bool> lateOpenGivenUp_{false};
  // What of its reply a listener had when it gave up: looked for once, at
  // the channel's next command (a reply still later cannot be told from
  // that command's own). The listener writes it before it ends; the callers
  // read it after Settle.
  std::optional<std::vector<uint8_t>> unheardOpen_;
};

}  // namespace pellam
