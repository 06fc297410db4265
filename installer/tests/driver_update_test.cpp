/*
 * Runs the installer as a child process on a private machine to check its two driver-update
 * keywords. UpdateAPPDriver gives the INF's driver to present interfaces whose hardware ids the
 * INF lists, once one of them lacks a working driver. UpdatePrinterDriver forces the named model's
 * driver onto devices that report one of that model's whole hardware ids. Each test writes INFs
 * with writeFile and adds devices with addDevice. It then compares the exit code and each device's
 * driver class, package and description. The last test calls the model lookup in-process instead.
 */
#include "halvard_fixture.h"

#include <Common/inf/Inf.h>
#include <Halvard.h>

namespace {

using halvardtest::Halvard;
namespace pnp = platform::pnp;

// These are Windows paths. writeFile maps them into the test's private machine, and the installer
// receives them as they stand, spaces included.
const std::wstring kAirPrintInf = L"C:\\Drivers\\Orvan AirPrint\\airprint.inf";
const std::wstring kPrinterInf = L"C:\\Drivers\\Orvan Printer\\printer.inf";

// The AirPrint driver's INF offers a driver for the ids it is given.
std::wstring airPrintInf(const std::vector<std::wstring>& ids) {
  std::wstring text =
      L"[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=USBDevice\r\n"
      L"ClassGUID={88BAE032-5A81-49F0-BC3D-A4FF138216D6}\r\n"
      L"[Manufacturer]\r\n%Maker%=Orvan,NTamd64\r\n[Orvan.NTamd64]\r\n";
  // Every id gets its own line, and all lines share one install section and one description. So
  // every matched device ends with the Strings value of IppDesc as its description.
  for (const auto& id : ids) text += L"%IppDesc% = Ipp.Install, " + id + L"\r\n";
  return text + L"[Strings]\r\nMaker=\"Orvan\"\r\nIppDesc=\"Orvan IPP over USB\"\r\n";
}

// VX520SF appears in three model sections, and only its NTamd64 line carries the USB interface id
// that the printer tests' devices report. The plain and NTx86 lines are identical, which the model
// lookup test counts as one line.
constexpr std::wstring_view kPrinterInfText =
    L"; Orvan printer driver\r\n"
    L"[Version]\r\n"
    L"Signature=\"$Windows NT$\"\r\n"
    L"Class=Printer\r\n"
    L"ClassGUID={4D36E979-E325-11CE-BFC1-08002BE10318}\r\n"
    L"[Manufacturer]\r\n"
    L"%Maker% = Orvan, NTx86, NTamd64\r\n"
    L"[Orvan]\r\n"
    L"\"Orvan VX520SF\" = VX520, USBPRINT\\OrvanVX520SF5E2A\r\n"
    L"[Orvan.NTx86]\r\n"
    L"\"Orvan VX520SF\" = VX520, USBPRINT\\OrvanVX520SF5E2A\r\n"
    L"[Orvan.NTamd64]\r\n"
    L"\"Orvan VX520SF\" = VX520, USBPRINT\\OrvanVX520SF5E2A, USB\\VID_1C4E&PID_0463&MI_00\r\n"
    L"\"Orvan VX4100SF\" = VX4100, USB\\VID_1C4E&PID_0462&MI_00\r\n"
    L"[Strings]\r\n"
    L"Maker=\"Orvan\"\r\n";

// --- AirPrint -------------------------------------------------------------------------

TEST_F(Halvard, AirPrintInterfacesThatDoNotWorkGetTheDriverAndTheirWorkingSiblingsToo) {
  writeFile(kAirPrintInf, airPrintInf({L"USB\\VID_1C4E&PID_0463&MI_02", L"USB\\VID_1C4E&PID_0463&MI_03"}));
  // This device already works, since its class is set. It still ends with the package, because its
  // broken sibling MI_03 starts the update for the INF.
  addDevice(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2",
            {L"USB\\VID_1C4E&PID_0463&REV_0100&MI_02", L"USB\\VID_1C4E&PID_0463&MI_02"}, GUID_DEVCLASS_USB,
            L"USBDevice");
  addDevice(L"USB\\VID_1C4E&PID_0463&MI_03\\6&1&0&3", {L"USB\\VID_1C4E&PID_0463&MI_03"});
  // A different PID that the INF does not list, so it must stay without a driver.
  addDevice(L"USB\\VID_1C4E&PID_0470&MI_02\\6&9&0&2", {L"USB\\VID_1C4E&PID_0470&MI_02"});  // not one of ours

  EXPECT_EQ(run({L"UpdateAPPDriver", kAirPrintInf}), 0);
  for (const auto* id : {L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2", L"USB\\VID_1C4E&PID_0463&MI_03\\6&1&0&3"}) {
    const auto device = pnp::findDevice(id);
    // Both devices end on the same store copy, so the INF was added to the store once.
    EXPECT_EQ(device->driverPackage, L"oem0.inf");
    EXPECT_EQ(device->description, L"Orvan IPP over USB");
  }
  EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0470&MI_02\\6&9&0&2"), L"");
}

TEST_F(Halvard, AnAirPrintIdInLowerCaseIsMatched) {
  writeFile(kAirPrintInf, airPrintInf({L"USB\\VID_1C4E&PID_0462&MI_01"}));
  // The device reports its id in lower case while the INF has upper case, so the match ignores
  // case.
  addDevice(L"USB\\VID_1C4E&PID_0462&MI_01\\7&2&0&1", {L"usb\\vid_1c4e&pid_0462&mi_01"});
  EXPECT_EQ(run({L"UpdateAPPDriver", kAirPrintInf}), 0);
  EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0462&MI_01\\7&2&0&1"), L"USBDevice");
}

TEST_F(Halvard, AirPrintUpdateRunsOnlyWhenAMatchedInterfaceDoesNotWork) {
  struct Case {
    const char* what;
    bool working;
    bool infThere;
    int exitCode;
  };
  // Exit code 11 comes only when an update is needed and the INF is missing. A working interface
  // never leads to the INF being opened, so its absence is then no error.
  const Case cases[] = {
      {"working interface, no INF: nothing to do, the INF not looked at", true, false, 0},
      {"working interface", true, true, 0},
      {"interface without driver, no INF", false, false, 11},
      {"interface without driver", false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring id = L"USB\\VID_1C4E&PID_0463&MI_04\\6&1&0&4";
    // This clears the previous case's device, since addDevice asserts on adding the same instance
    // id twice.
    pnp::removeDevice(id);
    // An empty class name is how the fixture models a device that has no driver.
    addDevice(id, {L"USB\\VID_1C4E&PID_0463&MI_04"}, GUID_DEVCLASS_USB, c.working ? L"USBDevice" : L"");
    // This drops the previous case's INF, so each case starts from its own infThere.
    std::filesystem::remove(platform::hostPath(kAirPrintInf));
    if (c.infThere) writeFile(kAirPrintInf, airPrintInf({L"USB\\VID_1C4E&PID_0463&MI_04"}));
    EXPECT_EQ(run({L"UpdateAPPDriver", kAirPrintInf}), c.exitCode);
    // A package is installed only in the fourth case, where the interface is broken and the INF is
    // present.
    EXPECT_EQ(pnp::findDevice(id)->driverPackage.empty(), c.working || !c.infThere);
  }
  // No AirPrint interface at all: nothing to do, even without the INF.
  pnp::removeDevice(L"USB\\VID_1C4E&PID_0463&MI_04\\6&1&0&4");
  // With no matching device present, the INF is never read, so a path that does not exist still
  // gives 0.
  EXPECT_EQ(run({L"UpdateAPPDriver", L"C:\\Drivers\\none.inf"}), 0);
}

TEST_F(Halvard, ABrokenInterfaceIsUpdatedThoughAnotherOfItsIdWorks) {
  // One id, two devices: the working one must not cancel the broken one.
  writeFile(kAirPrintInf, airPrintInf({L"USB\\VID_1C4E&PID_0463&MI_05"}));
  addDevice(L"USB\\VID_1C4E&PID_0463&MI_05\\6&1&0&5", {L"USB\\VID_1C4E&PID_0463&MI_05"}, GUID_DEVCLASS_USB,
            L"USBDevice");
  // Same hardware id with its class set, but with problem 10. A non-zero problem counts as not
  // working even though a driver class is present.
  addDevice(L"USB\\VID_1C4E&PID_0463&MI_05\\6&2&0&5", {L"USB\\VID_1C4E&PID_0463&MI_05"}, GUID_DEVCLASS_USB,
            L"USBDevice", 10);
  EXPECT_EQ(run({L"UpdateAPPDriver", kAirPrintInf}), 0);
  const auto broken = pnp::findDevice(L"USB\\VID_1C4E&PID_0463&MI_05\\6&2&0&5");
  // The update also leaves the device with no problem code.
  EXPECT_EQ(broken->problem, 0u);
  EXPECT_EQ(broken->driverPackage, L"oem0.inf");
}

TEST_F(Halvard, AFailedUpdateEndsTheRunWith5) {
  // The INF offers nothing for the second id: its update fails and the third is not tried.
  writeFile(kAirPrintInf, airPrintInf({L"USB\\VID_1C4E&PID_0462&MI_02", L"USB\\VID_1C4E&PID_0462&MI_04"}));
  addDevice(L"USB\\VID_1C4E&PID_0462&MI_02\\7&2&0&2", {L"USB\\VID_1C4E&PID_0462&MI_02"});
  addDevice(L"USB\\VID_1C4E&PID_0462&MI_03\\7&2&0&3", {L"USB\\VID_1C4E&PID_0462&MI_03"});
  addDevice(L"USB\\VID_1C4E&PID_0462&MI_04\\7&2&0&4", {L"USB\\VID_1C4E&PID_0462&MI_04"});
  // The first device keeps the driver it got before the failure; nothing is rolled back.
  EXPECT_EQ(run({L"UpdateAPPDriver", kAirPrintInf}), 5);
  EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0462&MI_02\\7&2&0&2"), L"USBDevice");
  EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0462&MI_04\\7&2&0&4"), L"");
}

TEST_F(Halvard, WithoutNewdevTheUpdatesCannotRun) {
  writeFile(kAirPrintInf, airPrintInf({L"USB\\VID_1C4E&PID_0463&MI_02"}));
  addDevice(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2", {L"USB\\VID_1C4E&PID_0463&MI_02"});
  writeFile(kPrinterInf, kPrinterInfText);
  // A VX4100SF device gives the printer update something to act on.
  addDevice(L"USB\\VID_1C4E&PID_0462&MI_00\\7&2&0&0", {L"USB\\VID_1C4E&PID_0462&MI_00"});
  // Points the system-library folder at an empty directory, so the installer cannot load the
  // library it updates drivers through. TearDown unsets the variable.
  const auto empty = platform::machineDir().value() / "no-system-libraries";
  std::filesystem::create_directories(empty);
  ::setenv("PLATFORM_SYSTEM_DIR", empty.c_str(), 1);
  // Both keywords give 5 rather than 0 or 11, because the INFs exist and the devices need drivers.
  EXPECT_EQ(run({L"UpdateAPPDriver", kAirPrintInf}), 5);
  EXPECT_EQ(run({L"UpdatePrinterDriver", kPrinterInf, L"Orvan VX4100SF"}), 5);
  EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2"), L"");
}

// --- Printer ------------------------------------------------------------------------------

TEST_F(Halvard, APrinterWithoutDriverGetsTheModelsDriver) {
  // The INF is written as UTF-16 with a byte-order mark, while the other tests write ANSI, so the
  // printer path must read both.
  writeFile(kPrinterInf, kPrinterInfText, true);
  // This device matches VX520SF's NTamd64 line through its second hardware id.
  addDevice(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0",
            {L"USB\\VID_1C4E&PID_0463&REV_0100&MI_00", L"USB\\VID_1C4E&PID_0463&MI_00"});
  // The VX4100SF device is listed in the INF but is not the named model, so it is left alone.
  addDevice(L"USB\\VID_1C4E&PID_0462&MI_00\\7&2&0&0", {L"USB\\VID_1C4E&PID_0462&MI_00"});  // another model
  EXPECT_EQ(run({L"UpdatePrinterDriver", kPrinterInf, L"Orvan VX520SF"}), 0);
  const auto printer = pnp::findDevice(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0");
  // The class comes from the INF's Class entry and the description from the model's quoted name.
  EXPECT_EQ(printer->className, L"Printer");
  EXPECT_EQ(printer->description, L"Orvan VX520SF");
  EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0462&MI_00\\7&2&0&0"), L"");
}

TEST_F(Halvard, PrinterUpdateFindsNothingToDo) {
  writeFile(kPrinterInf, kPrinterInfText);
  // This INF has no [Version] section and no Signature.
  writeFile(L"C:\\Drivers\\nosignature.inf",
            L"[Manufacturer]\r\nOrvan=Orvan\r\n[Orvan]\r\nOrvan VX520SF=VX520, "
            L"USB\\VID_1C4E&PID_0463&MI_00\r\n");
  // The section header is never closed.
  writeFile(L"C:\\Drivers\\broken.inf", L"[Version\r\nSignature=$Windows NT$\r\n");
  addDevice(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0", {L"USB\\VID_1C4E&PID_0463&MI_00"});
  struct Case {
    const char* what;
    std::wstring inf;
    std::wstring model;
  };
  const Case cases[] = {
      {"a model the INF does not have", kPrinterInf, L"Orvan VX9999"},
      {"an INF of another style", L"C:\\Drivers\\nosignature.inf", L"Orvan VX520SF"},
      {"a malformed INF", L"C:\\Drivers\\broken.inf", L"Orvan VX520SF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run({L"UpdatePrinterDriver", c.inf, c.model}), 0);
    EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0"), L"");
  }
  // Only a missing INF file gives 11. An INF that is malformed, of another style or without the
  // model gives 0.
  EXPECT_EQ(run({L"UpdatePrinterDriver", L"C:\\Drivers\\none.inf", L"Orvan VX520SF"}), 11);
}

TEST_F(Halvard, APrinterWithADriverKeepsIt) {
  writeFile(kPrinterInf, kPrinterInfText);
  // The GUID is the INF's ClassGUID written as a struct. With class Printer, the device already
  // has a driver of the model's class, so it is kept.
  addDevice(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0", {L"USB\\VID_1C4E&PID_0463&MI_00"},
            {0x4d36e979, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}}, L"Printer");
  EXPECT_EQ(run({L"UpdatePrinterDriver", kPrinterInf, L"Orvan VX520SF"}), 0);
  EXPECT_TRUE(pnp::findDevice(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0")->driverPackage.empty());
  // The store stays empty, so the INF was not even added to it.
  EXPECT_TRUE(pnp::packages().empty());
}

TEST_F(Halvard, OnlyAWholeHardwareIdOfTheModelGetsTheForcedDriver) {
  // Pieces of the model's ids, and its install section's name, name other devices.
  writeFile(kPrinterInf, kPrinterInfText);
  // Prefixes of the model's id, and the install section name VX520 used as an id, must not match.
  addDevice(L"USB\\VID_1C4E&PID_0463\\5&1&0&0", {L"USB\\VID_1C4E&PID_0463"});
  addDevice(L"USB\\VID_1C4E&PID_0463&MI_0\\5&2&0&0", {L"USB\\VID_1C4E&PID_0463&MI_0"});
  addDevice(L"ROOT\\VX520\\0000", {L"VX520"});
  EXPECT_EQ(run({L"UpdatePrinterDriver", kPrinterInf, L"Orvan VX520SF"}), 0);
  for (const auto* id :
       {L"USB\\VID_1C4E&PID_0463\\5&1&0&0", L"USB\\VID_1C4E&PID_0463&MI_0\\5&2&0&0", L"ROOT\\VX520\\0000"})
    EXPECT_EQ(driverClass(id), L"") << platform::toUtf8(id);
  EXPECT_TRUE(pnp::packages().empty());
}

// --- The model lookup ---------------------------------------------------------------------

TEST_F(Halvard, ModelLinesComeFromEverySectionTheManufacturerNames) {
  // The model is passed in lower case and still matches the INF's quoted name, so the lookup
  // ignores case.
  writeFile(kPrinterInf, kPrinterInfText);
  std::vector<CString> lines;
  PInf::GetModelsFromInf(kPrinterInf.c_str(), L"orvan vx520sf", lines);
  ASSERT_EQ(lines.size(), 2u);  // the plain and the NTx86 sections' lines are one text
  // Each returned line is the right-hand side of the model line, with the spaces after its commas
  // dropped.
  EXPECT_EQ(std::wstring(lines[0]), L"VX520,USBPRINT\\OrvanVX520SF5E2A");
  EXPECT_EQ(std::wstring(lines[1]), L"VX520,USBPRINT\\OrvanVX520SF5E2A,USB\\VID_1C4E&PID_0463&MI_00");
  // The first field is the install section, so only the two ids after it remain.
  const auto ids = HardwareIdsOfModelLine(lines[1]);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(std::wstring(ids[1]), L"USB\\VID_1C4E&PID_0463&MI_00");

  lines.clear();
  // A missing file gives an empty list rather than an error.
  PInf::GetModelsFromInf(L"C:\\Drivers\\none.inf", L"Orvan VX520SF", lines);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
