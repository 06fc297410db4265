// The device plugged into the machine's USB: found by SetupDi*, opened by
// CreateFileW, and served through DeviceIoControl as the monitor and the
// setup library use it.
#include "test_support.h"

#include <platform/machine.h>
#include <platform/test_folder.h>
#include <platform/usb.h>
#include <win/fileio.h>
#include <win/setupapi.h>
#include <win/stillimage.h>
#include <win/usbprint.h>

#include <sys/stat.h>
#include <sys/un.h>

#include <mutex>
#include <optional>
#include <thread>

namespace devsim::test {
namespace {

// A machine of the test's own, for this process and the programs it starts.
class UsbPlug : public ::testing::Test {
 protected:
  // Each test gets its own machine environment inside its temp folder, set up before anything is
  // plugged in.
  void SetUp() override { machineEnvironment.emplace(dir / "machine"); }
  void TearDown() override {
    // The device is stopped first, while the machine environment it plugged into still exists.
    device.stop();
    machineEnvironment.reset();
  }

  // The device paths of the present interfaces of a class.
  static std::vector<std::wstring> present(const GUID& guid) {
    std::vector<std::wstring> paths;
    // DIGCF_PRESENT keeps only interfaces plugged in now, so an unplugged device drops out of the
    // list.
    HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data); ++i) {
      DWORD size = 0;
      // The first call only reports the size needed. The detail is then built in a buffer of that
      // size, with cbSize set to the fixed struct size as SetupAPI requires.
      SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
      std::vector<std::uint8_t> block(size);
      auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.data());
      detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
      if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr))
        paths.emplace_back(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
  }

  // The monitor's open of the printer interface: reading and writing, no sharing.
  HANDLE openPrinter() {
    auto paths = present(GUID_DEVINTERFACE_USBPRINT);
    if (paths.empty()) return INVALID_HANDLE_VALUE;
    // Share mode 0: any further open while this handle is open fails with a sharing violation.
    return CreateFileW(paths[0].c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  TempDir dir;
  Device device;
  std::optional<platform::testing::MachineEnvironment> machineEnvironment;
};

// The two steps of a block read over USB; the error code of a failed step.
struct BlockRead {
  // Zero means the step succeeded; otherwise the field holds GetLastError's code.
  DWORD firstError = 0, secondError = 0;
  std::array<BYTE, 64> first{}, block{};
};
BlockRead readBlock(HANDLE printer, BYTE number) {
  BlockRead r;
  // Three request bytes: the step code, a zero and the block number. 0x60 starts the read and 0x61
  // follows with the same block.
  BYTE request[3] = {0x60, 0x00, number};
  DWORD returned = 0;
  if (!DeviceIoControl(printer, IOCTL_USBPRINT_VENDOR_GET_COMMAND, request, 3, r.first.data(), 64, &returned, nullptr))
    r.firstError = GetLastError();
  // The second step runs even when the first failed, so each step's error is recorded on its own.
  request[0] = 0x61;
  if (!DeviceIoControl(printer, IOCTL_USBPRINT_VENDOR_GET_COMMAND, request, 3, r.block.data(), 64, &returned, nullptr))
    r.secondError = GetLastError();
  return r;
}

// The monitor's USB sender: packets of 0x62, 0xFF, 0x00 and at most 252 text bytes.
void sendUsbCommand(HANDLE printer, const std::string& text) {
  // A 600-byte text goes as 252, 252 and 96 text bytes, each behind the three header bytes.
  for (std::size_t at = 0; at < text.size(); at += 252) {
    std::string packet = std::string("\x62\xFF\x00", 3) + text.substr(at, 252);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(printer, IOCTL_USBPRINT_VENDOR_SET_COMMAND, packet.data(),
                                static_cast<DWORD>(packet.size()), nullptr, 0, &returned, nullptr));
  }
}

TEST_F(UsbPlug, PluggedPrinterHasItsPortAndAnswersBothBlockSteps) {
  // Port 1 yields the port name USB001 checked below.
  ASSERT_TRUE(device.plugUsb(dir / "usb", 1)) << device.lastError();
  const auto paths = present(GUID_DEVINTERFACE_USBPRINT);
  ASSERT_EQ(paths, device.usbDevicePaths());
  EXPECT_EQ(platform::usb::portName(paths[0]), L"USB001");
  EXPECT_TRUE(present(GUID_DEVINTERFACE_IMAGE).empty()) << "no scanner side given";

  HANDLE printer = openPrinter();
  ASSERT_NE(printer, INVALID_HANDLE_VALUE);
  // A second exclusive open fails while the first handle is still open.
  EXPECT_EQ(openPrinter(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // For each block the first step echoes the number at byte 0, and the second returns the whole
  // block with the number at byte 4, equal to the device's own copy.
  for (BYTE n : {1, 4, 5, 86, 127}) {
    const BlockRead r = readBlock(printer, n);
    EXPECT_EQ(r.firstError, 0u);
    EXPECT_EQ(r.secondError, 0u);
    EXPECT_EQ(r.first[0], n);
    EXPECT_EQ(r.block[4], n);
    EXPECT_EQ(bytesOf(device.block(n)), std::string(r.block.begin(), r.block.end()));
  }
  CloseHandle(printer);
}

TEST_F(UsbPlug, ASetTextOf600BytesGoesInThreePacketsAndIsTakenWhole) {
  std::vector<std::string> log;
  device.setLogger([&](const std::string& line) { log.push_back(line); });
  ASSERT_TRUE(device.plugUsb(dir / "usb"));
  // 39 + 22 * 22 + 77 bytes.
  std::string text = tyvElement("MACHINECOMMENT", "Third floor");
  for (int i = 0; i < 22; ++i) text += tyvElement("COPIES", "12");
  text += tyvElement("SMTPSERVERADDR", std::string(49, 's'));
  // 600 bytes exceed two packets of 252, so the sender must use three.
  ASSERT_EQ(text.size(), 600u);

  HANDLE printer = openPrinter();
  ASSERT_NE(printer, INVALID_HANDLE_VALUE);
  sendUsbCommand(printer, text);
  // Exactly one text is taken, so the three packets were joined before parsing.
  ASSERT_TRUE(device.waitForTexts(1, 2000));
  EXPECT_EQ(device.textsTaken(), 1u);
  EXPECT_EQ(device.textsRefused(), 0u);
  // Values from the first, middle and last packets all reach their blocks, so none was lost or
  // split wrongly.
  EXPECT_EQ(getText(device.block(45), 6, 32), "Third floor");
  EXPECT_EQ(getText(device.block(68), 6, 50), std::string(49, 's'));
  EXPECT_EQ(getNumber(device.block(1), 60, 2), 12u);
  device.setLogger({});  // from here on the log stays as it is
  std::vector<std::string> sets;
  for (const auto& line : log)
    if (line.find("SET 0x62") != std::string::npos) sets.push_back(line.substr(line.find("with ")));
  EXPECT_EQ(sets, (std::vector<std::string>{"with 252 text bytes", "with 252 text bytes", "with 96 text bytes"}));
  CloseHandle(printer);
}

TEST_F(UsbPlug, UsbFaultsFailTheirStepWithAnErrorCode) {
  ASSERT_TRUE(device.plugUsb(dir / "usb"));
  HANDLE printer = openPrinter();
  struct Case {
    bool firstFails, secondFails;
  };
  // The last case clears both faults, showing the same handle reads normally again.
  for (auto [firstFails, secondFails] : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    Faults f;
    f.usbFirstFails = firstFails;
    f.usbSecondFails = secondFails;
    device.setFaults(f);
    const BlockRead r = readBlock(printer, kStatusBlock);
    // A failed step reports ERROR_GEN_FAILURE and leaves the other step unaffected.
    EXPECT_EQ(r.firstError, firstFails ? ERROR_GEN_FAILURE : 0u);
    EXPECT_EQ(r.secondError, secondFails ? ERROR_GEN_FAILURE : 0u);
    if (!secondFails) {
      EXPECT_EQ(r.block[4], kStatusBlock);
    }
  }
  CloseHandle(printer);
}

TEST_F(UsbPlug, DeviceIdNamesMakerAndModel) {
  Profile profile;
  // The expected ID uses the profile's own reportedModelName, so it holds for whatever model index
  // 6 selects.
  profile.modelIndex = 6;
  Device mfp(profile);
  ASSERT_TRUE(mfp.plugUsb(dir / "usb"));
  const auto path = mfp.usbDevicePaths().at(0);
  // The setup library's open: shared, overlapped, and a request it does not wait for.
  HANDLE printer = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(printer, INVALID_HANDLE_VALUE);
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  char id[512] = {};
  DWORD returned = 0;
  // The call is expected to complete at once, with the ID in the buffer and its length in
  // returned, since the test never waits on the event.
  ASSERT_TRUE(DeviceIoControl(printer, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, 0, id, 512, &returned, &overlapped));
  EXPECT_EQ(std::string(id, returned), "MFG:ORVAN;CMD:PJL,PCL;MDL:" + profile.reportedModelName() + ";CLS:PRINTER;");
  CloseHandle(overlapped.hEvent);
  CloseHandle(printer);
}

TEST_F(UsbPlug, UnpluggedWhileOpenRequestsFailAndAPlugInLateIsFound) {
  EXPECT_EQ(openPrinter(), INVALID_HANDLE_VALUE) << "nothing plugged in yet";
  ASSERT_TRUE(device.plugUsb(dir / "usb", 3));
  HANDLE printer = openPrinter();
  ASSERT_NE(printer, INVALID_HANDLE_VALUE);
  device.unplugUsb();
  EXPECT_TRUE(present(GUID_DEVINTERFACE_USBPRINT).empty());
  // Timing the reads shows they fail at once rather than waiting on a device that is gone.
  const auto start = std::chrono::steady_clock::now();
  const BlockRead r = readBlock(printer, kStatusBlock);
  EXPECT_EQ(r.firstError, ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(r.secondError, ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  CloseHandle(printer);

  // Plugged in again without a port number, the device gets port 3 back.
  ASSERT_TRUE(device.plugUsb(dir / "usb"));
  ASSERT_EQ(present(GUID_DEVINTERFACE_USBPRINT).size(), 1u);
  EXPECT_EQ(platform::usb::portName(device.usbDevicePaths().at(0)), L"USB003") << "its port again";
  printer = openPrinter();
  EXPECT_EQ(readBlock(printer, kStatusBlock).secondError, 0u);
  CloseHandle(printer);
  device.stop();
  // stop also removes the interface from the present list.
  EXPECT_TRUE(present(GUID_DEVINTERFACE_USBPRINT).empty()) << "stop unplugs";
}

TEST_F(UsbPlug, AScannerSideGetsTheStillImageInterfaceOfTheSameDevice) {
  std::atomic<int> served{0};
  // The handler counts calls and answers each with r.length bytes, each equal to the request code.
  ASSERT_TRUE(device.plugUsb(dir / "usb", 0, [&](const usb::Request& r) {
    ++served;
    return usb::Reply{usb::Status::Done, std::vector<std::uint8_t>(r.length, r.request)};
  }));
  const auto printers = present(GUID_DEVINTERFACE_USBPRINT), images = present(GUID_DEVINTERFACE_IMAGE);
  ASSERT_EQ(images.size(), 1u);
  std::wstring upper = images[0];
  for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  // Compared in upper case so the check holds however the path's letters are cased.
  EXPECT_NE(upper.find(L"VID_1C4E&PID_0463&MI_01"), std::wstring::npos);
  // Characters 32 to 43 must match in both paths.
  EXPECT_EQ(images[0].substr(32, 12), printers.at(0).substr(32, 12)) << "the pairing fragment";

  HANDLE scanner = CreateFileW(images[0].c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
  BYTE status[80] = {};
  // Request 0x71 for 80 bytes: the handler fills all 80 with 0x71, so the last byte shows the
  // whole reply arrived.
  IO_BLOCK_EX in{0, 80, status, 0, 0x71, 0, 1};
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(scanner, IOCTL_SEND_USB_REQUEST, &in, sizeof in, status, 80, &returned, nullptr));
  EXPECT_EQ(returned, 80u);
  EXPECT_EQ(status[79], 0x71);
  EXPECT_EQ(served, 1);
  CloseHandle(scanner);
}

TEST_F(UsbPlug, TheProgramPlugsInAndOutOnCommand) {
  Program program({"--services", "none", "--plug-usb", dir / "usb", "--usb-port", "2"});
  ASSERT_TRUE(program.waitFor("ready")) << program.output();
  // The port given on the command line shows up in the output as USB002.
  EXPECT_NE(program.output().find("port USB002"), std::string::npos) << program.output();
  ASSERT_EQ(present(GUID_DEVINTERFACE_USBPRINT).size(), 1u);
  HANDLE printer = openPrinter();
  EXPECT_EQ(readBlock(printer, kStatusBlock).block[4], kStatusBlock);
  CloseHandle(printer);

  // Commands go to the program's standard input one line each; waitFor then reads output until the
  // reply.
  program.command("unplug");
  ASSERT_TRUE(program.waitFor("unplugged"));
  EXPECT_TRUE(present(GUID_DEVINTERFACE_USBPRINT).empty());
  program.command("plug");
  // The new plug-in is checked by polling the interface list.
  EXPECT_TRUE(eventually([&] { return present(GUID_DEVINTERFACE_USBPRINT).size() == 1; }));
  // SIGTERM must end the program with status 0, and the interface is gone afterwards.
  EXPECT_EQ(program.end(SIGTERM), 0);
  EXPECT_TRUE(present(GUID_DEVINTERFACE_USBPRINT).empty());
}

// The README's flow where the umask gives new folders to the group (002, the
// default of many systems): the program plugs into a machine whose folder is
// not there yet, making it, and the folder it plugs into there, as the layer
// makes its own (0700), so that the programs of that machine use it.
TEST_F(UsbPlug, TheProgramMakesTheMachineFolderAsTheLayerDoesWhateverTheUmask) {
  const std::string machine = dir / "state/machine";
  machineEnvironment.emplace(machine);
  // The child inherits the umask, so it is set only around the spawn and restored at once for this
  // process.
  const mode_t umask = ::umask(002);
  Program program({"--services", "none", "--plug-usb", machine + "/usb"});
  ::umask(umask);
  ASSERT_TRUE(program.waitFor("ready")) << program.output();
  for (const std::string& made : {dir / "state", machine, machine + "/usb"}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    // 0700 on every folder, although umask 002 alone would have left group write.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
  }
  HANDLE printer = openPrinter();
  ASSERT_NE(printer, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(readBlock(printer, kStatusBlock).block[4], kStatusBlock);
  CloseHandle(printer);
  EXPECT_EQ(program.end(SIGTERM), 0);
}

// A machine folder the layer refuses (one all users may write to): the
// program says so on one line and ends, plugging nothing in.
TEST_F(UsbPlug, TheProgramEndsSayingWhyWhenTheMachineFolderIsRefused) {
  const std::string machine = dir / "shared";
  ASSERT_EQ(::mkdir(machine.c_str(), 0700), 0);
  // chmod is needed because mkdir's mode is masked by the umask.
  ASSERT_EQ(::chmod(machine.c_str(), 0777), 0);
  machineEnvironment.emplace(machine);
  Program program({"--services", "none", "--plug-usb", machine + "/usb"}, Program::Output::WithErrors);
  EXPECT_TRUE(program.waitFor("orvan-devsim: the machine-state folder " + machine + " is refused: "))
      << program.output();
  // Signal 0 sends nothing; end only collects the exit status 1 the program ended with by itself.
  EXPECT_EQ(program.end(0), 1);
  EXPECT_FALSE(std::filesystem::exists(machine + "/usb"));
}

// A machine-state folder of 200 characters: the interfaces' socket paths pass
// the 108 bytes a socket address holds, as they do for a user whose machine
// state lies deep.
class DeepUsbPlug : public UsbPlug {
 protected:
  // Replaces the base SetUp: the name is padded with 'm' so the machine path is exactly 200
  // characters, the base ending in a separator.
  void SetUp() override {
    const std::string base = dir / "";
    machine = base + std::string(200 - base.size(), 'm');
    machineEnvironment.emplace(machine);
  }
  std::string machine;
};

TEST_F(DeepUsbPlug, InterfacesWorkWhateverTheLengthOfTheirPath) {
  ASSERT_EQ(machine.size(), 200u);
  std::mutex mutex;
  std::vector<std::uint8_t> written;
  ASSERT_TRUE(device.plugUsb(machine + "/usb", 1, [&](const usb::Request& r) {
    std::lock_guard lock(mutex);
    // The last bulk-out payload is kept and returned on bulk-in, so a write followed by a read
    // echoes the page.
    if (r.type == usb::RequestType::BulkOut) written = r.payload;
    if (r.type == usb::RequestType::BulkIn) return usb::Reply{usb::Status::Done, written};
    return usb::Reply{usb::Status::Done, std::vector<std::uint8_t>(r.length, r.request)};
  })) << device.lastError();
  // Confirms the printer socket's path is longer than sun_path, so the test really covers long
  // paths.
  ASSERT_GT((machine + "/usb/usb-printer").size(), sizeof(sockaddr_un::sun_path));

  HANDLE printer = openPrinter();
  ASSERT_NE(printer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(readBlock(printer, kStatusBlock).block[4], kStatusBlock);
  CloseHandle(printer);

  const auto images = present(GUID_DEVINTERFACE_IMAGE);
  ASSERT_EQ(images.size(), 1u);
  HANDLE scanner = CreateFileW(images[0].c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
  BYTE status[8] = {};
  IO_BLOCK_EX in{0, 8, status, 0, 0x71, 0, 1};
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(scanner, IOCTL_SEND_USB_REQUEST, &in, sizeof in, status, 8, &returned, nullptr));
  EXPECT_EQ(status[7], 0x71);
  const std::string page = "a page's bytes";
  DWORD moved = 0;
  // The write goes to the handler's bulk-out and the read returns the same bytes from its bulk-in.
  ASSERT_TRUE(WriteFile(scanner, page.data(), static_cast<DWORD>(page.size()), &moved, nullptr));
  EXPECT_EQ(moved, page.size());
  char back[64] = {};
  ASSERT_TRUE(ReadFile(scanner, back, sizeof back, &moved, nullptr));
  EXPECT_EQ(std::string(back, moved), page);
  CloseHandle(scanner);
}

TEST_F(DeepUsbPlug, TheProgramPlugsInAtAnyPathLength) {
  // The child program must also plug in at the 200-character path.
  Program program({"--services", "none", "--plug-usb", machine + "/usb"});
  ASSERT_TRUE(program.waitFor("ready")) << program.output();
  HANDLE printer = openPrinter();
  ASSERT_NE(printer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(readBlock(printer, kStatusBlock).block[4], kStatusBlock);
  CloseHandle(printer);
  EXPECT_EQ(program.end(SIGTERM), 0);
}

}  // namespace
}  // namespace devsim::test
