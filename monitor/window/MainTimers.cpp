/*
 * Keeps the single awaited request id and the DataPending flag in step with timer 110. The other
 * time-out handlers kill their own timer, clear DataPending and post to the window that must hear
 * of it. The status timer compares the status block and stores the model values the device
 * reports.
 */
#include "MainTimers.h"

#include <Data/LinkState.h>

#include <Src/LinkTrace.h>
#include <win/user.h>

#include <atomic>

namespace {
// Atomic so that DataArrived's test-and-clear is a single step; 0 means nothing is awaited.
std::atomic<int> awaitedRequest{0};
}  // namespace

void AskForData(HWND mainWindow, int requestId) {
  // A new ask replaces any earlier id, so data that comes late for the earlier asker no longer
  // ends this wait.
  awaitedRequest = requestId;
  DataPending = 1;
  RequestID = requestId;
  SetTimer(mainWindow, IDT_TIMEOUT, kDataTimeoutMs, nullptr);
}

bool DataArrived(HWND mainWindow, int requestId) {
  int expected = requestId;
  // With 9 awaited, request 9 clears it to 0 and stops the timer; request 4 returns false and
  // leaves 9 waiting.
  if (!awaitedRequest.compare_exchange_strong(expected, 0)) return false;
  DataPending = 0;
  KillTimer(mainWindow, IDT_TIMEOUT);
  return true;
}

int AwaitedRequest() { return awaitedRequest; }

void OnDataTimeout(HWND mainWindow) {
  KillTimer(mainWindow, IDT_TIMEOUT);
  awaitedRequest = 0;
  DataPending = 0;
  PostMessageW(mainWindow, WM_HOUSEKEEP, kHousekeepDataTimedOut, 0);
  TraceLine(L"--------IDT_TIMEOUT PostMessage------------\r\n");
}

void OnCommandTimeout(HWND mainWindow) {
  KillTimer(mainWindow, IDT_COMMAND_TIMEOUT);
  DataPending = 0;
  PostMessageW(SPMode1Window, WM_DATA_SPMODE1, 3, 0);
}

void OnRemoteTimeout(HWND mainWindow) {
  KillTimer(mainWindow, IDT_REMOTE_TIMEOUT);
  DataPending = 0;
  // SP Mode 4 shows a box that only its own handler closes; it must hear of
  // the time-out while it is the page shown.
  if (ActivePage == kSPMode4Page) {
    PostMessageW(SPMode4Window, WM_DATA_SPMODE4, 3, 0);
  } else {
    PostMessageW(RemotePageWindow, WM_DATA_REMOTE, 3, 0);
  }
  // The remote request ends here, whichever page was told.
  RequestID = kRequestIdle;
}

bool OnStatusTimer(StatusWatch& watch) {
  std::array<BYTE, kDeviceBlockSize> normalUse{};
  CopyBlockSlot(kStatusBlock, normalUse.data());
  const bool changed = watch.Tick(normalUse);
  // The model values are stored only when the device is answering.
  if (normalUse[kStatusStateByte] != kStateNotAnswering) {
    UpdateTYVData([&](tagTYVData& data) {
      data.ModelIndex = normalUse[kStatusModelByte];
      data.WirelessCapable = normalUse[kStatusBrandByte] & 1;
    });
  }
  return changed;
}
