// The machine's services as the layer keeps them, and the layer's own way to
// describe them (tests and the demo); the programs use win/winsvc.h.
//
// The store is one file, machinePath("services")/"store", replaced whole under
// a lock file beside it. A machine without a store has the two services the
// system uses, "Spooler" and "stisvc", running and quick to stop and start.
#pragma once

#include <win/winsvc.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::services {

// Status queries for ever: a transition that never ends.
inline constexpr DWORD kNever = 0xFFFFFFFF;

struct Service {
  std::wstring name;
  DWORD state = SERVICE_RUNNING;
  // How many status queries a stop or a start stays pending for (0: the
  // request ends it at once; kNever: it stays pending).
  DWORD stopQueries = 0;
  DWORD startQueries = 0;
  // What a pending start reports: its wait hint, and whether each query
  // moves its check point on.
  DWORD waitHint = 0;
  DWORD advances = 1;
  // A start that ends in SERVICE_STOPPED with this exit code instead of
  // running (0: it runs).
  DWORD startFailure = 0;
  // Where a transition stands, and what happened so far.
  DWORD pendingQueries = 0;
  DWORD checkPoint = 0;
  DWORD stops = 0;              // stop requests accepted
  DWORD starts = 0;             // start requests accepted
  std::string unknownFields{};  // fields a newer store holds, as stored: kept through a rewrite
};

// Adds or replaces (by name, without regard to case) one service.
bool install(const Service& service);
// A service as it stands now; nothing when there is none.
std::optional<Service> find(const std::wstring& name);
std::vector<Service> all();

}  // namespace platform::services
