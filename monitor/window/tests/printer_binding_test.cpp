/*
 * Tests how the monitor binds to a printer queue and keeps one instance per port.
 * ResolveMonitoredPrinter reads the current printer's queue from the spooler and sets the global
 * channel, port, address, mutex name and network mode. CheckMonitoredPort then either takes the
 * port mutex, records the main window in the instance file and resets tab and status, or, when
 * another instance holds the mutex, brings that instance's window forward and posts WM_CLOSE to
 * its own. Resolution must run before the check, which uses the names it set, and the fixture
 * resets these shared globals around every test.
 */
#include "MonitorGlobals.h"
#include "PrinterBinding.h"
#include "PrinterResolution.h"
#include "SavedPrinter.h"
#include "resource.h"

#include "scoped_machine.h"
#include "test_print.h"
#include "ui_support.h"

#include <Data/LinkState.h>
#include <platform/spooler.h>
#include <platform/window_manager.h>
#include <win/kernel.h>
#include <win/user.h>

#include <gtest/gtest.h>

namespace {

namespace spool = platform::spooler;

// A top-level window shaped like the main window: tab control and Close button.
HWND createMainLikeWindow() {
  // The tab control and Close button children are what set this apart from a bare TestWindow,
  // which IsMonitorMainWindow rejects in the tests below.
  HWND main = TestWindow(nullptr, 0);
  TestWindow(main, IDC_TABS);
  TestWindow(main, IDC_CLOSE);
  return main;
}

// Removes a pending WM_CLOSE from the queue, so true means a close was posted and a later call
// sees only new posts.
bool closePosted(HWND window) {
  MSG msg{};
  return PeekMessageW(&msg, window, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
}

class PrinterBinding : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    // Every test starts bound to the queue named Office, with empty channel, port, address and
    // last channel, no selection window and network mode off.
    CurrentPrinterName = L"Office";
    DriverFilePrefix.Empty();
    LastChannel.Empty();
    LastAddress.Empty();
    PrinterSelectWindow = nullptr;
    SetChannelName(L"");
    SetCurrentPortName(L"");
    SetDeviceAddress(L"");
    NetworkMode = 0;
  }
  // Channel, address and mode are cleared again so that one test's binding cannot leak into the
  // next.
  void TearDown() override {
    SetChannelName(L"");
    SetDeviceAddress(L"");
    NetworkMode = 0;
    ScopedMachine::TearDown();
  }
  // Installing under the same name again rebinds the queue to the given port. The driver file
  // HZM4VUI.DLL supplies the HZM4V prefix seen in the object names.
  void installOffice(const spool::Port& port) {
    spool::Printer printer;
    printer.name = L"Office";
    ASSERT_TRUE(spool::installQueue(
        printer, {L"ORVAN VX 6200 PCL", spool::kEnvironment, 3, L"C:\\drivers\\HZM4VUI.DLL", L"", L""}, port));
  }
};

TEST_F(PrinterBinding, AQueueFollowsItsPortBetweenNetworkAndUsb) {
  installOffice(spool::tcpIpPort(L"IP_10.0.0.7", L"10.0.0.7", L"10.0.0.7"));
  // Both events are manual reset, with the network one created signalled and the USB one not, so
  // the checks can see resolution reset the first and set the second.
  HANDLE networkEvent = CreateEventW(nullptr, TRUE, TRUE, L"Global\\HZM4VPIP_10.0.0.7ExecEvent");
  HANDLE usbEvent = CreateEventW(nullptr, TRUE, FALSE, L"Global\\HZM4VPUSB001ExecEvent");

  platform::trace::Capture trace;
  ResolveMonitoredPrinter();
  EXPECT_EQ(NetworkMode.load(), 1);
  EXPECT_EQ(GetDeviceAddress(), L"10.0.0.7");
  EXPECT_EQ(GetCurrentPortName(), L"IP_10.0.0.7");
  EXPECT_EQ(GetChannelName(), L"Global\\HZM4VPIP_10.0.0.7");
  EXPECT_EQ(MutexName, L"Global\\HZM4VPIP_10.0.0.7MutexInstance");
  EXPECT_EQ(GetCurrentAddressNoZone(), L"");  // taken before the address was resolved
  EXPECT_EQ(PrinterDisplayName, L"Office");
  EXPECT_EQ(WaitForSingleObject(networkEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // reset
  // Resolution writes the new channel name to the trace between dashed banners.
  EXPECT_TRUE(trace.contains(L"-------------m_strPCMShareMem=Global\\HZM4VPIP_10.0.0.7--------------\r\n"));

  installOffice(spool::usbPort(L"USB001"));
  ResolveMonitoredPrinter();
  EXPECT_EQ(NetworkMode.load(), 0);
  EXPECT_EQ(GetDeviceAddress(), L"");
  EXPECT_EQ(GetChannelName(), L"Global\\HZM4VPUSB001");
  // After the move to USB the USB channel's exec event is signalled, while the network one stays
  // reset.
  EXPECT_EQ(WaitForSingleObject(usbEvent, 0), WAIT_OBJECT_0);  // set
  CloseHandle(networkEvent);
  CloseHandle(usbEvent);
}

TEST_F(PrinterBinding, AMissingQueueChangesNothing) {
  SetChannelName(L"Global\\HZM4VPUSB001");
  SetCurrentPortName(L"USB001");
  // ResolveCurrentPrinter returns false when no queue has the name, and ResolveMonitoredPrinter
  // must then keep the previous channel and port.
  EXPECT_FALSE(ResolveCurrentPrinter(L"Office"));
  ResolveMonitoredPrinter();
  EXPECT_EQ(GetChannelName(), L"Global\\HZM4VPUSB001");
  EXPECT_EQ(GetCurrentPortName(), L"USB001");
}

TEST_F(PrinterBinding, ADeviceGivenByAddressKeepsItsWholeAddress) {
  CurrentPrinterName = NetworkPrinterMarker;
  SetCurrentAddressNoZone(L"kept");
  SetDeviceAddress(L"fe80::5%3");
  ResolveMonitoredPrinter();
  EXPECT_EQ(GetChannelName(), L"fe80::5%3");
  EXPECT_EQ(MutexName, L"Global\\fe80::5%3MutexInstance");
  EXPECT_EQ(GetCurrentAddressNoZone(), L"kept");

  CurrentPrinterName = L"Office";
  ResolveMonitoredPrinter();  // no such queue: only the zone-free address follows
  EXPECT_EQ(GetCurrentAddressNoZone(), L"fe80::5");
}

TEST_F(PrinterBinding, TheFirstInstanceOfAPortRegistersItsWindow) {
  installOffice(spool::usbPort(L"USB001"));
  HWND main = createMainLikeWindow();
  PortMutex mutex;
  ResolveMonitoredPrinter();
  // These are set away from their reset values so that a successful check can be seen setting the
  // status changed flag to 1 and the tab and category to 0.
  StatusChanged = 0;
  CurrentTab = 2;
  StatusCategory = 4;
  EXPECT_TRUE(CheckMonitoredPort(main, mutex));
  EXPECT_TRUE(mutex.Held());
  EXPECT_EQ(StatusChanged, 1);
  EXPECT_EQ(CurrentTab, 0);
  EXPECT_EQ(StatusCategory, 0);
  EXPECT_EQ(MainWindowHandle.load(), main);
  EXPECT_EQ(ReadInstanceWindow(GetTmpIniPath(L"HZM4V"), L"USB001"), main);
  EXPECT_FALSE(closePosted(main));
  // The channel now equals LastChannel, so a repeated check does no work and returns false.
  EXPECT_FALSE(CheckMonitoredPort(main, mutex));  // nothing changed
  DestroyWindow(main);
}

TEST_F(PrinterBinding, ASecondInstanceBringsTheFirstForwardAndCloses) {
  installOffice(spool::usbPort(L"USB001"));
  HWND first = createMainLikeWindow();
  HWND second = createMainLikeWindow();
  HWND selection = TestWindow(nullptr, 0);
  ResolveMonitoredPrinter();
  PortMutex firstMutex;
  // The first instance takes the mutex and records its window under USB001.
  ASSERT_TRUE(CheckMonitoredPort(first, firstMutex));

  LastChannel.Empty();  // the second instance sees the channel for the first time
  PrinterSelectWindow = selection;
  SetForegroundWindow(second);
  PortMutex secondMutex;
  // The first instance holds the mutex, so this check fails to take it. It closes both its own
  // window and the selection window set in PrinterSelectWindow, and raises the recorded first
  // window.
  CheckMonitoredPort(second, secondMutex);
  EXPECT_FALSE(secondMutex.Held());
  EXPECT_TRUE(closePosted(second));
  EXPECT_TRUE(closePosted(selection));
  EXPECT_FALSE(closePosted(first));
  EXPECT_EQ(GetForegroundWindow(), first);
  // The losing instance does not overwrite the instance file, so it still names the first window.
  EXPECT_EQ(ReadInstanceWindow(GetTmpIniPath(L"HZM4V"), L"USB001"), first);
  for (HWND window : {first, second, selection}) DestroyWindow(window);
}

TEST_F(PrinterBinding, OnlyALiveMainWindowFromTheInstanceFileIsBroughtForward) {
  installOffice(spool::usbPort(L"USB001"));
  HWND other = TestWindow(nullptr, 0);  // some other top-level window
  HWND second = createMainLikeWindow();
  ResolveMonitoredPrinter();
  PortMutex holder;
  // The mutex is held directly and the instance file names a window that is not a main window, so
  // the check has a handle it must refuse to raise.
  ASSERT_TRUE(holder.Take(MutexName));
  WriteInstanceWindow(GetTmpIniPath(L"HZM4V"), L"USB001", other);
  SetForegroundWindow(second);
  PortMutex secondMutex;
  CheckMonitoredPort(second, secondMutex);
  // The recorded window is not brought forward, yet the second instance still posts its own close.
  EXPECT_NE(GetForegroundWindow(), other);
  EXPECT_TRUE(closePosted(second));

  EXPECT_FALSE(IsMonitorMainWindow(other));
  EXPECT_FALSE(IsMonitorMainWindow(nullptr));
  // A handle value that names no window at all.
  EXPECT_FALSE(IsMonitorMainWindow(reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x7654321))));
  EXPECT_TRUE(IsMonitorMainWindow(second));
  DestroyWindow(second);
  // Once destroyed, the same handle no longer counts as a main window.
  EXPECT_FALSE(IsMonitorMainWindow(second));
  DestroyWindow(other);
}

// The second process finds the first one's window through the instance file
// and asks the first process to restore it and bring it forward.
TEST_F(PrinterBinding, OneInstancePerPortAcrossProcesses) {
  installOffice(spool::usbPort(L"USB001"));
  HWND main = createMainLikeWindow();
  HWND other = TestWindow(nullptr, 0);
  ResolveMonitoredPrinter();
  PortMutex mutex;
  ASSERT_TRUE(CheckMonitoredPort(main, mutex));
  ShowWindow(main, SW_MINIMIZE);
  SetForegroundWindow(other);
  // The child builds its own main window and checks the same port, and succeeds only if it fails
  // to get the mutex. Meanwhile this process pumps messages so the minimized main window can be
  // restored and raised.
  EXPECT_TRUE(inChildWhile(
      [] {
        HWND childMain = createMainLikeWindow();
        LastChannel.Empty();
        PortMutex childMutex;
        CheckMonitoredPort(childMain, childMutex);
        return !childMutex.Held();
      },
      [] { platform::pumpUntilIdle(); }));
  EXPECT_FALSE(IsIconic(main));
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(GetForegroundWindow(), main);
  DestroyWindow(other);
  // A different port runs beside it.
  EXPECT_TRUE(inChild([] {
    HWND childMain = createMainLikeWindow();
    SetChannelName(L"Global\\HZM4VPUSB002");
    SetCurrentPortName(L"USB002");
    // The names are set by hand rather than resolved, since no installed queue uses USB002.
    MutexName = L"Global\\HZM4VPUSB002MutexInstance";
    LastChannel.Empty();
    PortMutex childMutex;
    CheckMonitoredPort(childMain, childMutex);
    return childMutex.Held();
  }));
  EXPECT_EQ(ReadInstanceWindow(GetTmpIniPath(L"HZM4V"), L"USB001"), main);
  EXPECT_NE(ReadInstanceWindow(GetTmpIniPath(L"HZM4V"), L"USB002"), nullptr);
  DestroyWindow(main);
}

}  // namespace
