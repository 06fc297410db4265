#include "store.h"

#include "../files/record_fields.h"

#include <platform/machine.h>

#include <vector>

namespace platform::spooler::detail {
namespace {

using platform::detail::Field;
using platform::detail::readRecord;
using platform::detail::splitText;
using platform::detail::writeRecord;

// File format, UTF-8 text, one record a line:
//   ORVAN-SPOOLER 1
//   printer<TAB>name=Office<TAB>port=USB001<TAB>...
//   driver<TAB>...
//   port<TAB>...
// A value escapes '\', TAB, CR and LF as "\\", "\t", "\r", "\n".
constexpr std::string_view kHeader = "ORVAN-SPOOLER 1";

const Field<Printer> kPrinterFields[] = {
    {"name", &Printer::name},
    {"share", &Printer::shareName},
    {"port", &Printer::portName},
    {"driver", &Printer::driverName},
    {"comment", &Printer::comment},
    {"location", &Printer::location},
    {"sepfile", &Printer::sepFile},
    {"processor", &Printer::printProcessor},
    {"datatype", &Printer::datatype},
    {"parameters", &Printer::parameters},
    {"attributes", &Printer::attributes},
    {"priority", &Printer::priority},
    {"defaultpriority", &Printer::defaultPriority},
    {"starttime", &Printer::startTime},
    {"untiltime", &Printer::untilTime},
    {"status", &Printer::status},
};

const Field<Driver> kDriverFields[] = {
    {"name", &Driver::name},         {"environment", &Driver::environment},
    {"version", &Driver::version},   {"driverpath", &Driver::driverPath},
    {"datafile", &Driver::dataFile}, {"configfile", &Driver::configFile},
};

const Field<Job> kJobFields[] = {
    {"id", &Job::id},
    {"printer", &Job::printer},
    {"document", &Job::document},
    {"user", &Job::user},
    {"datatype", &Job::datatype},
    {"status", &Job::status},
    {"pages", &Job::totalPages},
};

// The spooler's own settings: one record.
struct Settings {
  std::wstring defaultPrinter;
  DWORD lastJobId = 0;
};
const Field<Settings> kSettingsFields[] = {
    {"default", &Settings::defaultPrinter},
    {"lastjob", &Settings::lastJobId},
};

const Field<Port> kPortFields[] = {
    {"name", &Port::name},
    {"monitor", &Port::monitor},
    {"description", &Port::description},
    {"type", &Port::type},
};

}  // namespace

std::filesystem::path storeFile() { return machinePath("spooler") / "store"; }

Contents parse(std::string_view text) {
  Contents contents;
  auto lines = splitText(text, '\n');
  if (lines.empty() || lines.front() != kHeader) return contents;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto parts = splitText(lines[i], '\t');
    if (parts.front() == "printer") {
      if (auto printer = readRecord(parts, kPrinterFields); !printer.name.empty()) contents.printers.push_back(printer);
    } else if (parts.front() == "driver") {
      if (auto driver = readRecord(parts, kDriverFields); !driver.name.empty()) contents.drivers.push_back(driver);
    } else if (parts.front() == "port") {
      if (auto port = readRecord(parts, kPortFields); !port.name.empty()) contents.ports.push_back(port);
    } else if (parts.front() == "job") {
      if (auto job = readRecord(parts, kJobFields); job.id != 0) contents.jobs.push_back(job);
    } else if (parts.front() == "spooler") {
      const auto settings = readRecord(parts, kSettingsFields);
      contents.defaultPrinter = settings.defaultPrinter;
      contents.lastJobId = settings.lastJobId;
    }
  }
  return contents;
}

std::string serialize(const Contents& contents) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& printer : contents.printers) writeRecord(out, "printer", printer, kPrinterFields);
  for (const auto& driver : contents.drivers) writeRecord(out, "driver", driver, kDriverFields);
  for (const auto& port : contents.ports) writeRecord(out, "port", port, kPortFields);
  for (const auto& job : contents.jobs) writeRecord(out, "job", job, kJobFields);
  writeRecord(out, "spooler", Settings{contents.defaultPrinter, contents.lastJobId}, kSettingsFields);
  return out;
}

}  // namespace platform::spooler::detail
