/*
 * Converts between the spooler's store text and a Contents value. Each record line is split on
 * tabs, and its first part picks a field table, which readRecord fills. serialize runs the same
 * tables through writeRecord in a fixed order. Each table ties a key in the text to a struct
 * member, so one entry governs both reading and writing a field. Lines of kinds that are not known
 * are kept as they were read and written back after the known records. The settings' unknown
 * fields travel through Settings in the same way.
 */
#include "store.h"

#include "../files/record_fields.h"

#include <platform/machine.h>

#include <algorithm>
#include <vector>

namespace platform::spooler::detail {
namespace {

using platform::detail::Field;
using platform::detail::readRecord;
using platform::detail::splitText;
using platform::detail::writeRecord;

// File format, UTF-8 text, one record a line (files/store_text.h):
//   ORVAN-SPOOLER 1
//   printer<TAB>name=Office<TAB>port=USB001<TAB>...
//   driver<TAB>...
//   port<TAB>...
// A value escapes '\', TAB, CR and LF as "\\", "\t", "\r", "\n".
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

// Drivers are keyed by name, but environment and version are stored beside it, so several driver
// records may share one name.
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
  // Starts at 0. Whatever this holds, parse afterwards raises contents.lastJobId to at least the
  // id of every stored job.
  DWORD lastJobId = 0;
  // No table entry names this member. parse copies it into contents.unknownSettingsFields and
  // serialize passes it back, so spooler fields this version does not read survive a rewrite.
  std::string unknownFields;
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

// machineFile's optional path is handed on unchanged; update passes it straight to editStore.
std::optional<std::filesystem::path> storeFile() { return machineFile("spooler", "store"); }

Contents parse(const platform::detail::StoreText& text) {
  Contents contents;
  // Dispatch goes on the first tab-separated part. A printer, driver or port without a name, or a
  // job with id 0, skips its continue and lands in unknownRecords rather than being lost.
  for (const auto line : text.records) {
    const auto parts = splitText(line, '\t');
    if (parts.front() == "printer") {
      if (auto printer = readRecord(parts, kPrinterFields); !printer.name.empty()) {
        contents.printers.push_back(std::move(printer));
        continue;
      }
    } else if (parts.front() == "driver") {
      if (auto driver = readRecord(parts, kDriverFields); !driver.name.empty()) {
        contents.drivers.push_back(std::move(driver));
        continue;
      }
    } else if (parts.front() == "port") {
      if (auto port = readRecord(parts, kPortFields); !port.name.empty()) {
        contents.ports.push_back(std::move(port));
        continue;
      }
    } else if (parts.front() == "job") {
      if (auto job = readRecord(parts, kJobFields); job.id != 0) {
        contents.jobs.push_back(std::move(job));
        continue;
      }
    } else if (parts.front() == "spooler") {
      // No key is required here, so every spooler line is taken. A later spooler line overwrites
      // the values of an earlier one.
      auto settings = readRecord(parts, kSettingsFields);
      contents.defaultPrinter = std::move(settings.defaultPrinter);
      contents.lastJobId = settings.lastJobId;
      contents.unknownSettingsFields = std::move(settings.unknownFields);
      continue;
    }
    contents.unknownRecords.emplace_back(line);  // a kind this version does not know, or a record without its key
  }
  // A damaged last id must not hand out the id of a stored job.
  for (const auto& job : contents.jobs) contents.lastJobId = std::max(contents.lastJobId, job.id);
  return contents;
}

std::string serialize(const Contents& contents) {
  std::string out;
  // The order is printers, drivers, ports, jobs, then settings. Within each kind, records keep
  // their order in Contents, which is the order parse read them.
  for (const auto& printer : contents.printers) writeRecord(out, "printer", printer, kPrinterFields);
  for (const auto& driver : contents.drivers) writeRecord(out, "driver", driver, kDriverFields);
  for (const auto& port : contents.ports) writeRecord(out, "port", port, kPortFields);
  for (const auto& job : contents.jobs) writeRecord(out, "job", job, kJobFields);
  // Exactly one spooler record is written, even when the text that was parsed had none.
  writeRecord(out, "spooler", Settings{contents.defaultPrinter, contents.lastJobId, contents.unknownSettingsFields},
              kSettingsFields);
  // Unknown lines go back verbatim, each ended with LF. Because they come after the known records,
  // a round trip moves them to the end of the file.
  for (const auto& record : contents.unknownRecords) (out += record) += '\n';
  return out;
}

}  // namespace platform::spooler::detail
