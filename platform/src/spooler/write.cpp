// The spooler's write side over the store: printers changed and deleted, the
// default printer, jobs, and the deletion of drivers and ports.
#include "layout.h"

#include "../files/nocase.h"

#include <platform/files.h>
#include <platform/registry.h>
#include <win/registry.h>

#include <algorithm>
#include <filesystem>

namespace platform::spooler {
namespace {

using namespace detail;
using platform::detail::equalsNoCase;

// Null becomes empty. So SetPrinterW clears a field whose pointer is null, and
// SetDefaultPrinterW(nullptr) looks for a nameless printer, which parse never keeps, so it ends in
// ERROR_INVALID_PRINTER_NAME.
std::wstring textOf(LPCWSTR text) { return text ? text : L""; }

// Changes the store for the printer behind a handle; the error `change`
// answers, ERROR_SUCCESS to write.
template <class Change>
BOOL changePrinter(HANDLE hPrinter, Change change) {
  // A handle that is not a printer handle returns FALSE, and no error is set here.
  const auto handle = handleObject<PrinterHandle>(hPrinter);
  if (!handle) return FALSE;
  // The printer is looked up again under the store's lock by the handle's name. If it was deleted
  // after OpenPrinterW, the answer is ERROR_INVALID_PRINTER_NAME and nothing is written.
  const DWORD error = update([&](Contents& contents) {
    const auto found =
        std::ranges::find_if(contents.printers, [&](const Printer& p) { return equalsNoCase(p.name, handle->name); });
    return found == contents.printers.end() ? ERROR_INVALID_PRINTER_NAME : change(contents, *found);
  });
  return error == ERROR_SUCCESS ? TRUE : fail(error);
}

void fillJob(JOB_INFO_1W& record, const Job& job, TextArea& texts) {
  record.JobId = job.id;
  record.pPrinterName = texts.put(job.printer);
  // The store keeps no machine, status text or priority per job, so these get empty, null and 1.
  record.pMachineName = texts.put({});
  record.pUserName = texts.put(job.user);
  record.pDocument = texts.put(job.document);
  record.pDatatype = texts.put(job.datatype);
  record.pStatus = nullptr;
  record.Status = job.status;
  record.Priority = 1;
  record.TotalPages = job.totalPages;
}

// Removes the driver files that no remaining driver names.
void removeUnusedFiles(const Driver& removed, const std::vector<Driver>& remaining) {
  // The driver path, data file and config file are each checked. A file still named by any
  // remaining driver, in any of those three roles and compared without case, is kept.
  // DeleteFileW's result is not checked.
  for (const std::wstring& file : {removed.driverPath, removed.dataFile, removed.configFile}) {
    if (file.empty()) continue;
    const bool named = std::ranges::any_of(remaining, [&](const Driver& d) {
      return equalsNoCase(d.driverPath, file) || equalsNoCase(d.dataFile, file) || equalsNoCase(d.configFile, file);
    });
    if (!named) DeleteFileW(file.c_str());
  }
}

bool isThisMachine(LPCWSTR name) { return !name || !*name; }

}  // namespace
}  // namespace platform::spooler

using namespace platform::spooler;

BOOL SetPrinterW(HANDLE hPrinter, DWORD level, LPBYTE pPrinter, DWORD command) {
  if (command != 0) return detail::fail(ERROR_INVALID_PRINTER_COMMAND);
  if (level != 2) return detail::fail(ERROR_INVALID_LEVEL);
  if (!pPrinter) return detail::fail(ERROR_INVALID_PARAMETER);
  // The caller's buffer is read as a PRINTER_INFO_2W. Only the share, comment, location,
  // attributes and the two priorities are taken; the name, port, driver and the rest stay as
  // stored.
  const auto& info = *reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
  return changePrinter(hPrinter, [&](Contents&, Printer& printer) {
    printer.shareName = textOf(info.pShareName);
    printer.comment = textOf(info.pComment);
    printer.location = textOf(info.pLocation);
    printer.attributes = info.Attributes;
    printer.priority = info.Priority;
    printer.defaultPriority = info.DefaultPriority;
    return ERROR_SUCCESS;
  });
}

BOOL DeletePrinter(HANDLE hPrinter) {
  return changePrinter(hPrinter, [&](Contents& contents, Printer& printer) {
    // The name is copied first, because `printer` is an element of contents.printers that the
    // removal may destroy.
    contents.removePrinter(std::wstring(printer.name));
    return ERROR_SUCCESS;
  });
}

BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size) {
  if (!size) return detail::fail(ERROR_INVALID_PARAMETER);
  Contents now;
  if (const DWORD error = readContents(now)) return detail::fail(error);
  // A stored default that names a printer no longer in the store counts as no default.
  if (now.defaultPrinter.empty() || !now.printer(now.defaultPrinter)) return detail::fail(ERROR_FILE_NOT_FOUND);
  // The count includes the terminator: "Office" needs 7.
  const auto needed = static_cast<DWORD>(now.defaultPrinter.size() + 1);
  // A null or short buffer still learns the needed size through *size.
  if (!buffer || *size < needed) {
    *size = needed;
    return detail::fail(ERROR_INSUFFICIENT_BUFFER);
  }
  // The terminating NUL is copied as well.
  std::copy_n(now.defaultPrinter.c_str(), needed, buffer);
  *size = needed;
  return TRUE;
}

BOOL SetDefaultPrinterW(LPCWSTR printer) {
  const std::wstring name = textOf(printer);
  const DWORD error = detail::update([&](Contents& contents) {
    const Printer* found = contents.printer(name);
    if (!found) return ERROR_INVALID_PRINTER_NAME;
    // The stored spelling is kept, not the caller's: "office" is saved as "Office".
    contents.defaultPrinter = found->name;
    return ERROR_SUCCESS;
  });
  return error == ERROR_SUCCESS ? TRUE : detail::fail(error);
}

BOOL EnumJobsW(HANDLE hPrinter, DWORD firstJob, DWORD noJobs, DWORD level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded,
               LPDWORD pcReturned) {
  return detail::withPrinter(hPrinter, [&](const Contents& now, const Printer& printer) {
    // These checks sit inside withPrinter, so a bad handle is reported before a bad count pointer
    // or level.
    if (!pcReturned) return detail::fail(ERROR_INVALID_PARAMETER);
    if (level != 1) return detail::fail(ERROR_INVALID_LEVEL);
    std::vector<Job> listed;
    for (const auto& job : now.jobs)
      if (platform::detail::equalsNoCase(job.printer, printer.name)) listed.push_back(job);
    // Skips the first firstJob matches, clamped. With 5 jobs, firstJob 2 and noJobs 2, jobs 3 and
    // 4 are returned; firstJob 9 returns none.
    listed.erase(listed.begin(), listed.begin() + std::min<std::size_t>(firstJob, listed.size()));
    if (listed.size() > noJobs) listed.resize(noJobs);
    return detail::layOut<JOB_INFO_1W>(listed, pJob, cbBuf, pcbNeeded, pcReturned, fillJob);
  });
}

BOOL SetJobW(HANDLE hPrinter, DWORD jobId, DWORD, LPBYTE, DWORD command) {
  // Only deletion is handled; the level and buffer arguments are ignored.
  if (command != JOB_CONTROL_DELETE) return detail::fail(ERROR_INVALID_PARAMETER);
  return changePrinter(hPrinter, [&](Contents& contents, Printer& printer) {
    // One job: a damaged store may give another document's job the same id.
    const auto found = std::ranges::find_if(contents.jobs, [&](const Job& job) {
      return job.id == jobId && platform::detail::equalsNoCase(job.printer, printer.name);
    });
    // When no job matches, the store is not rewritten, and lastJobId is never lowered by a
    // deletion.
    if (found == contents.jobs.end()) return ERROR_INVALID_PARAMETER;
    contents.jobs.erase(found);
    return ERROR_SUCCESS;
  });
}

BOOL DeletePrinterDriverExW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName, DWORD deleteFlag,
                            DWORD versionFlag) {
  if (!isThisMachine(pName)) return detail::fail(ERROR_INVALID_NAME);
  const std::wstring name = textOf(pDriverName);
  // Both null and empty fall back to kEnvironment, unlike EnumPrinterDriversW.
  const std::wstring environment = pEnvironment && *pEnvironment ? pEnvironment : kEnvironment;
  std::optional<Driver> removed;
  std::vector<Driver> remaining;
  const DWORD error = detail::update([&](Contents& contents) {
    const auto found = std::ranges::find_if(contents.drivers, [&](const Driver& d) {
      return platform::detail::equalsNoCase(d.name, name) &&
             platform::detail::equalsNoCase(d.environment, environment) &&
             (!(deleteFlag & DPD_DELETE_SPECIFIC_VERSION) || d.version == versionFlag);
    });
    if (found == contents.drivers.end()) return ERROR_UNKNOWN_PRINTER_DRIVER;
    // The in-use test compares the driver name only. Any printer naming the driver blocks deletion
    // in every environment and version.
    if (std::ranges::any_of(contents.printers, [&](const Printer& p) {
          return platform::detail::equalsNoCase(p.driverName, found->name);
        }))
      return ERROR_PRINTER_DRIVER_IN_USE;
    // Copies are taken inside the change so that the files can be removed after update returns,
    // outside the store's lock.
    removed = *found;
    contents.drivers.erase(found);
    remaining = contents.drivers;
    return ERROR_SUCCESS;
  });
  if (error != ERROR_SUCCESS) return detail::fail(error);
  // Files go only after the store was written. Both flags take the same path, which removes only
  // the files that no remaining driver names.
  if (deleteFlag & (DPD_DELETE_UNUSED_FILES | DPD_DELETE_ALL_FILES)) removeUnusedFiles(*removed, remaining);
  return TRUE;
}

BOOL DeletePortW(LPWSTR pName, HWND, LPWSTR pPortName) {
  if (!isThisMachine(pName)) return detail::fail(ERROR_INVALID_NAME);
  const std::wstring name = textOf(pPortName);
  std::optional<Port> removed;
  const DWORD error = detail::update([&](Contents& contents) {
    const auto found = std::ranges::find_if(
        contents.ports, [&](const Port& p) { return platform::detail::equalsNoCase(p.name, name); });
    if (found == contents.ports.end()) return ERROR_UNKNOWN_PORT;
    // A port that any printer still uses is refused with ERROR_BUSY, and the store stays
    // unchanged.
    if (std::ranges::any_of(contents.printers,
                            [&](const Printer& p) { return platform::detail::equalsNoCase(p.portName, found->name); }))
      return ERROR_BUSY;
    removed = *found;
    contents.ports.erase(found);
    return ERROR_SUCCESS;
  });
  if (error != ERROR_SUCCESS) return detail::fail(error);
  // Its key goes once the store no longer names the port, under the store's
  // lock as a port's values are written (installPort), unless another
  // process has added the port again meanwhile: the key holds its values
  // then. A key left (the lock kept past the wait) is one no port names.
  if (const std::wstring key = monitorKeyPath(*removed); !key.empty())
    detail::update([&](const Contents& contents) {
      if (!contents.port(name)) platform::registry::deleteTree(HKEY_LOCAL_MACHINE, key);
      // This answer keeps the store unwritten. update's result is ignored, so DeletePortW reports
      // success even when the key stays.
      return detail::kStoreLeftAsItIs;
    });
  return TRUE;
}
