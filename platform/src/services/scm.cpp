// The service control manager over the machine's service store.
#include "../files/nocase.h"
#include "../files/record_fields.h"
#include "../files/store_text.h"

#include <platform/files.h>
#include <platform/handles.h>
#include <platform/machine.h>
#include <platform/services.h>
#include <win/kernel.h>
#include <win/winsvc.h>

#include <algorithm>
#include <cstring>

namespace platform::services {
namespace {

using detail::equalsNoCase;
using detail::Field;

// File format (see files/record_fields.h, files/store_text.h):
//   ORVAN-SERVICES 1
//   service<TAB>name=Spooler<TAB>state=4<TAB>...
constexpr detail::StoreFormat kFormat{"ORVAN-SERVICES", 1};

// Each entry pairs a record key with the Service member it holds; parse reads and serialize writes
// through this one table, so a member listed here is kept both ways.
const Field<Service> kFields[] = {
    {"name", &Service::name},
    {"state", &Service::state},
    {"stopqueries", &Service::stopQueries},
    {"startqueries", &Service::startQueries},
    {"waithint", &Service::waitHint},
    {"advances", &Service::advances},
    {"startfailure", &Service::startFailure},
    {"pending", &Service::pendingQueries},
    {"checkpoint", &Service::checkPoint},
    {"stops", &Service::stops},
    {"starts", &Service::starts},
};

std::optional<std::filesystem::path> storeFile() { return machineFile("services", "store"); }

// The services of a store, and its records of kinds this version does not know.
struct Store {
  // Services in store order; named returns the first whose name matches without regard to case.
  std::vector<Service> services;
  // Lines kept as read, and written back after the services, so rewriting the store keeps records
  // that parse does not turn into services.
  std::vector<std::string> unknownRecords;
};

// A machine whose store was never written has the services the programs ask for.
Store parse(const detail::StoreText& text) {
  // Two services with their other fields at their defaults; the first change that is accepted
  // writes them into the store.
  if (text.state == detail::StoreState::Empty) return {{Service{L"Spooler"}, Service{L"stisvc"}}, {}};
  Store store;
  for (const auto line : text.records) {
    const auto parts = detail::splitText(line, '\t');
    // A service record whose name reads as empty is not dropped: it falls through and is kept as
    // an unknown line.
    if (parts.front() == "service")
      if (auto service = detail::readRecord(parts, kFields); !service.name.empty()) {
        store.services.push_back(std::move(service));
        continue;
      }
    store.unknownRecords.emplace_back(line);
  }
  return store;
}

std::string serialize(const Store& store) {
  std::string out;
  for (const auto& service : store.services) detail::writeRecord(out, "service", service, kFields);
  // Unknown lines come without their newline, so each gets one back here.
  for (const auto& record : store.unknownRecords) (out += record) += '\n';
  return out;
}

// The pointer is into `services` and holds only until that vector changes.
Service* named(std::vector<Service>& services, const std::wstring& name) {
  const auto found = std::ranges::find_if(services, [&](const Service& s) { return equalsNoCase(s.name, name); });
  return found == services.end() ? nullptr : &*found;
}

// Runs `change` on one service in the store; false when it refuses (with the
// last error it set) or the store cannot be written.
template <class Change>
bool update(const std::wstring& name, Change change) {
  // `error` holds the change's refusal or ERROR_SERVICE_DOES_NOT_EXIST; `records` is set only when
  // the change is accepted.
  bool accepted = false;
  DWORD error = ERROR_SUCCESS;
  const int written = detail::editStore(storeFile(), kFormat, [&](const detail::StoreText& text, std::string& records) {
    auto store = parse(text);
    Service* service = named(store.services, name);
    if (!service) {
      error = ERROR_SERVICE_DOES_NOT_EXIST;
      return false;
    }
    error = change(*service);
    accepted = error == ERROR_SUCCESS;
    if (accepted) records = serialize(store);
    return accepted;
  });
  // A nonzero result from editStore replaces the change's error, even when the change was
  // accepted.
  if (written != 0) error = errorFromErrno(written);
  if (!accepted || written != 0) {
    // ERROR_ACCESS_DENIED is set only when nothing else reported an error.
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

// One status query: a pending transition takes one step.
DWORD step(Service& service) {
  // Settled states are left as they are. Example with startQueries 2 and advances 1: after a
  // start, the first query leaves pendingQueries 1 and checkPoint 1; the second leaves 0 and 2;
  // the third moves the service to RUNNING and resets checkPoint to 0.
  if (service.state != SERVICE_STOP_PENDING && service.state != SERVICE_START_PENDING) return ERROR_SUCCESS;
  // With kNever the count never falls, so a pending service stays pending; a starting one still
  // raises its checkpoint on each query.
  if (service.pendingQueries == kNever) {
    if (service.state == SERVICE_START_PENDING) service.checkPoint += service.advances;
    return ERROR_SUCCESS;
  }
  if (service.pendingQueries > 0) {
    --service.pendingQueries;
    if (service.state == SERVICE_START_PENDING) service.checkPoint += service.advances;
    return ERROR_SUCCESS;
  }
  service.state =
      service.state == SERVICE_STOP_PENDING || service.startFailure != 0 ? SERVICE_STOPPED : SERVICE_RUNNING;
  service.checkPoint = 0;
  return ERROR_SUCCESS;
}

void fill(const Service& service, SERVICE_STATUS& status) {
  // Fields that do not fit the current state are left at 0: stop is accepted only while running,
  // and the wait hint is given only while starting.
  status = {};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = service.state;
  status.dwControlsAccepted = service.state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  status.dwWin32ExitCode = service.state == SERVICE_STOPPED ? service.startFailure : 0;
  status.dwCheckPoint = service.checkPoint;
  status.dwWaitHint = service.state == SERVICE_START_PENDING ? service.waitHint : 0;
}

// Holds no state; its type alone lets the service calls check that a manager handle was passed.
class ManagerHandle : public KernelObject {};

class ServiceHandle : public KernelObject {
 public:
  explicit ServiceHandle(std::wstring name) : name(std::move(name)) {}
  const std::wstring name;  // as the store spells it
};

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

bool install(const Service& service) {
  // An empty name is refused without setting the last error.
  if (service.name.empty()) return false;
  return detail::editStore(storeFile(), kFormat, [&](const detail::StoreText& text, std::string& records) {
           auto store = parse(text);
           // A name matching without regard to case goes to replaceRecord, which replaces the
           // existing service; otherwise the service is added. True only when editStore reports 0.
           if (Service* existing = named(store.services, service.name))
             detail::replaceRecord(*existing, service);
           else
             store.services.push_back(service);
           records = serialize(store);
           return true;
         }) == 0;
}

std::vector<Service> all() {
  std::string bytes;
  detail::StoreText text;
  // Reads outside editStore; the result is a snapshot that a later change may make stale.
  detail::readStore(storeFile(), kFormat, bytes, text);
  return parse(text).services;
}

std::optional<Service> find(const std::wstring& name) {
  auto services = all();
  Service* service = named(services, name);
  // A copy, so later changes to the store do not reach it.
  return service ? std::optional(*service) : std::nullopt;
}

}  // namespace platform::services

using namespace platform::services;

SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR, DWORD) {
  // Only the local machine is served; the access arguments are not used.
  if (machine && *machine) {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return nullptr;
  }
  return reinterpret_cast<SC_HANDLE>(platform::openHandle(std::make_shared<ManagerHandle>()));
}

SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR name, DWORD) {
  if (!platform::handleObject<ManagerHandle>(manager)) return nullptr;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  const auto service = find(name);
  if (!service) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  // The handle keeps the store's spelling of the name rather than the caller's.
  return reinterpret_cast<SC_HANDLE>(platform::openHandle(std::make_shared<ServiceHandle>(service->name)));
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  // A handle of any other kind returns FALSE before CloseHandle is called.
  if (!platform::handleObject<ManagerHandle>(handle) && !platform::handleObject<ServiceHandle>(handle)) return FALSE;
  return CloseHandle(handle);
}

BOOL ControlService(SC_HANDLE handle, DWORD control, LPSERVICE_STATUS status) {
  const auto service = platform::handleObject<ServiceHandle>(handle);
  if (!service) return FALSE;
  // Stop is the only control accepted, and it needs a status buffer.
  if (control != SERVICE_CONTROL_STOP || !status) return fail(ERROR_INVALID_PARAMETER);
  Service after;
  const bool accepted = update(service->name, [&](Service& s) {
    if (s.state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
    if (s.state != SERVICE_RUNNING) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    ++s.stops;
    // With stopQueries 0 the service stops at once; otherwise it stays STOP_PENDING for that many
    // status queries.
    s.state = s.stopQueries == 0 ? SERVICE_STOPPED : SERVICE_STOP_PENDING;
    s.pendingQueries = s.stopQueries;
    s.checkPoint = 0;
    // Copied while the store is being changed, so the status describes this stop.
    after = s;
    return ERROR_SUCCESS;
  });
  if (!accepted) {
    // The error is saved before find runs. The caller's status gets the service's current state
    // while the service still exists; otherwise it is left untouched.
    const DWORD error = GetLastError();
    if (const auto now = find(service->name)) fill(*now, *status);
    return fail(error);
  }
  fill(after, *status);
  return TRUE;
}

BOOL StartServiceW(SC_HANDLE handle, DWORD argc, LPCWSTR*) {
  const auto service = platform::handleObject<ServiceHandle>(handle);
  if (!service) return FALSE;
  // Start arguments are not supported, so any count other than 0 is refused.
  if (argc != 0) return fail(ERROR_INVALID_PARAMETER);
  return update(service->name, [&](Service& s) {
    // Pending states are refused with ERROR_SERVICE_ALREADY_RUNNING as well.
    if (s.state != SERVICE_STOPPED) return ERROR_SERVICE_ALREADY_RUNNING;
    ++s.starts;
    s.state = SERVICE_START_PENDING;
    s.pendingQueries = s.startQueries;
    s.checkPoint = 0;
    return ERROR_SUCCESS;
  });
}

namespace {

// Queries one service's status, taking one step of a pending transition. A
// status that no query moves on is read without the store's lock, so that a
// writer stopped while it holds the lock keeps no query waiting.
bool query(SC_HANDLE handle, SERVICE_STATUS& status) {
  const auto service = platform::handleObject<ServiceHandle>(handle);
  if (!service) return false;
  if (const auto settled = find(service->name);
      settled && settled->state != SERVICE_STOP_PENDING && settled->state != SERVICE_START_PENDING) {
    fill(*settled, status);
    return true;
  }
  Service now;
  // Pending states are checked again here, and step takes one step only while one remains. If the
  // service settled after find, the store is still rewritten, unchanged.
  if (!update(service->name, [&](Service& s) {
        step(s);
        now = s;
        return ERROR_SUCCESS;
      }))
    return false;
  fill(now, status);
  return true;
}

}  // namespace

BOOL QueryServiceStatus(SC_HANDLE handle, LPSERVICE_STATUS status) {
  // A null status buffer is refused before the handle is checked.
  if (!status) return fail(ERROR_INVALID_PARAMETER);
  return query(handle, *status);
}

BOOL QueryServiceStatusEx(SC_HANDLE handle, SC_STATUS_TYPE level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  if (level != SC_STATUS_PROCESS_INFO || !needed) return fail(ERROR_INVALID_PARAMETER);
  *needed = sizeof(SERVICE_STATUS_PROCESS);
  if (!buffer || size < sizeof(SERVICE_STATUS_PROCESS)) return fail(ERROR_INSUFFICIENT_BUFFER);
  SERVICE_STATUS status;
  if (!query(handle, status)) return FALSE;
  // SERVICE_STATUS_PROCESS begins with SERVICE_STATUS's fields, so the copy fills those; the
  // process id and flags stay 0. memcpy into `buffer` puts no alignment demand on it.
  SERVICE_STATUS_PROCESS full{};
  std::memcpy(&full, &status, sizeof status);
  std::memcpy(buffer, &full, sizeof full);
  return TRUE;
}
