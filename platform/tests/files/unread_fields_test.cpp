// A field of a known key whose value a store's reader cannot read (a number
// in a form a newer version writes, a damaged one) keeps its text through the
// store's rewrites while the program leaves it; once the program changes it,
// the new value replaces the text.
#include "scoped_machine.h"

#include <platform/pnp.h>
#include <platform/services.h>
#include <platform/spooler.h>
#include <win/cfgmgr.h>
#include <win/setupapi.h>
#include <win/winspool.h>
#include <win/winsvc.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace platform;

struct UnreadField {
  const char* what;
  const char* file;  // in the machine-state folder
  std::string text;  // the store, holding `stored`
  const char* stored;
  std::function<bool()> otherChange;  // a change of another record or field
  std::function<bool()> change;       // a change of the field itself; none where no call makes one
  const char* changed;                // the field as that change writes it
};

spooler::Driver orvanDriver() {
  spooler::Driver driver;
  driver.name = L"Orvan";
  return driver;
}

spooler::Printer office() {
  spooler::Printer printer;
  printer.name = L"Office";
  return printer;
}

bool installOffice(const std::function<void(spooler::Printer&)>& set) {
  spooler::Printer printer = office();
  set(printer);
  return spooler::installQueue(printer, orvanDriver(), spooler::usbPort(L"USB001"));
}

bool stopSpooler() {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = OpenServiceW(manager, L"Spooler", SERVICE_ALL_ACCESS);
  SERVICE_STATUS status{};
  const bool stopped = ControlService(service, SERVICE_CONTROL_STOP, &status);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return stopped;
}

bool addSecondDevice() {
  pnp::Device device;
  device.instanceId = L"ROOT-2";
  return pnp::addDevice(device);
}

bool changeDevice(const std::function<void(pnp::Device&)>& set) {
  return pnp::updateDevices([&](pnp::Device& device) {
    set(device);
    return true;
  });
}

const std::string kSpooler =
    "ORVAN-SPOOLER 1\n"
    "driver\tname=Orvan\tenvironment=Windows x64\tversion=3\n"
    "port\tname=USB001\tmonitor=USB Monitor\n";
const std::string kOffice = "printer\tname=Office\tport=USB001\tdriver=Orvan";
const std::string kDevices = "ORVAN-PNP 1\nstate\tnext=3\treenumerations=2\n";
const std::string kDevice = "device\tnode=2\tid=ROOT-1\thwid=ROOT-HW\tdesc=Printer";

std::vector<UnreadField> unreadFields() {
  const auto installPort2 = [] { return spooler::installPort(spooler::usbPort(L"USB002")); };
  return {
      {"a printer's attributes in hexadecimal", "spooler/store", kSpooler + kOffice + "\tattributes=0x241\n",
       "attributes=0x241", installPort2,
       [] { return installOffice([](spooler::Printer& p) { p.attributes = PRINTER_ATTRIBUTE_LOCAL | 0x8; }); },
       "attributes=72"},
      {"a printer's priority as a word", "spooler/store", kSpooler + kOffice + "\tpriority=high\n", "priority=high",
       installPort2, [] { return installOffice([](spooler::Printer& p) { p.priority = 99; }); }, "priority=99"},
      {"a driver's version", "spooler/store",
       "ORVAN-SPOOLER 1\ndriver\tname=Orvan\tenvironment=Windows x64\tversion=4.1\n", "version=4.1", installPort2,
       [] {
         spooler::Driver driver = orvanDriver();
         driver.version = 4;
         return spooler::installDriver(driver);
       },
       "version=4"},
      {"a port's type", "spooler/store", "ORVAN-SPOOLER 1\nport\tname=USB001\tmonitor=USB Monitor\ttype=rw\n",
       "type=rw", installPort2,
       [] {
         spooler::Port port = spooler::usbPort(L"USB001");
         port.type = PORT_TYPE_WRITE;
         return spooler::installPort(port);
       },
       "type=1"},
      {"a job's status", "spooler/store", kSpooler + kOffice + "\njob\tid=1\tprinter=Office\tstatus=paused\n",
       "status=paused", installPort2, nullptr, ""},
      {"the spooler's last job id", "spooler/store", kSpooler + kOffice + "\nspooler\tlastjob=3x\n", "lastjob=3x",
       installPort2, [] { return spooler::addJob(L"Office", L"Letter") == 1; }, "lastjob=1"},
      {"a service's state as a word", "services/store", "ORVAN-SERVICES 1\nservice\tname=Spooler\tstate=running\n",
       "state=running", [] { return services::install(services::Service{L"Fax"}); }, stopSpooler, "state=1"},
      {"a service's wait hint with a unit", "services/store",
       "ORVAN-SERVICES 1\nservice\tname=Spooler\tstate=4\twaithint=3s\n", "waithint=3s",
       [] { return services::install(services::Service{L"Fax"}); },
       [] {
         services::Service spooler{L"Spooler"};
         spooler.waitHint = 3000;
         return services::install(spooler);
       },
       "waithint=3000"},
      {"a device's problem as a word", "pnp/devices", kDevices + kDevice + "\tproblem=unknown\tpresent=1\n",
       "problem=unknown", addSecondDevice,
       [] { return changeDevice([](pnp::Device& d) { d.problem = pnp::kProblemFailedInstall; }); }, "problem=28"},
      {"a device's presence as a word", "pnp/devices", kDevices + kDevice + "\tpresent=yes\n", "present=yes",
       addSecondDevice, [] { return changeDevice([](pnp::Device& d) { d.present = true; }); }, "present=1"},
      {"a device's class GUID without its braces", "pnp/devices",
       kDevices + kDevice + "\tguid=4d36e979-e325-11ce-bfc1-08002be10318\tpresent=1\n",
       "guid=4d36e979-e325-11ce-bfc1-08002be10318", addSecondDevice,
       [] { return changeDevice([](pnp::Device& d) { d.classGuid = GUID_DEVCLASS_USB; }); },
       "guid={36fc9e60-c465-11cf-8056-444553540000}"},
      {"a device's interface class without its braces", "pnp/devices",
       kDevices + kDevice + "\tiface=28d78fad-5a12-11d1-ae5b-0000f803a8c2\tpresent=1\n",
       "iface=28d78fad-5a12-11d1-ae5b-0000f803a8c2", addSecondDevice, nullptr, ""},
      {"the tree's count of re-enumerations", "pnp/devices",
       "ORVAN-PNP 1\nstate\tnext=3\treenumerations=many\n" + kDevice + "\tpresent=1\n", "reenumerations=many",
       addSecondDevice, [] { return CM_Reenumerate_DevNode(1, CM_REENUMERATE_NORMAL) == CR_SUCCESS; },
       "reenumerations=1"},
  };
}

// Whether a record of `text` holds the field `field` whole.
bool holds(const std::string& text, const std::string& field) {
  const std::string tabbed = '\t' + field;
  return text.find(tabbed + '\t') != std::string::npos || text.find(tabbed + '\n') != std::string::npos;
}

using UnreadFields = ScopedMachine;

TEST_F(UnreadFields, AKnownFieldThatCannotBeReadKeepsItsTextUntilTheProgramChangesIt) {
  for (const UnreadField& field : unreadFields()) {
    SCOPED_TRACE(field.what);
    fs::remove_all(machine() / "spooler");
    fs::remove_all(machine() / "services");
    fs::remove_all(machine() / "pnp");
    const fs::path file = machine() / field.file;
    writeFile(file, field.text);

    ASSERT_TRUE(field.otherChange());
    const std::string kept = readFile(file);
    EXPECT_NE(kept, field.text) << "the other change was written";
    EXPECT_TRUE(holds(kept, field.stored)) << kept;
    if (!field.change) continue;
    ASSERT_TRUE(field.change());
    const std::string changed = readFile(file);
    EXPECT_FALSE(holds(changed, field.stored)) << changed;
    EXPECT_TRUE(holds(changed, field.changed)) << changed;
  }
}

}  // namespace
