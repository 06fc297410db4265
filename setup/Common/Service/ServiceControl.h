// Stopping and starting a Windows service ("Spooler", "stisvc"), shared by
// the setup library and the driver installer; each waits for the service's
// transition, within a bound.
#pragma once

#include <win/kernel.h>

// Stops the service and waits until it reports stopped, a query fails, or
// kStopWaitLimitMs have passed (then the service is left as it is). A
// refused stop (a service that is already stopped) is no error. 1 when the
// service could be opened, 0 when the manager or the service cannot be.
inline constexpr DWORD kStopPollMs = 250;
inline constexpr DWORD kStopWaitLimitMs = 30000;
int StopSCM(const wchar_t* serviceName);

// Starts the service and waits while it reports start pending and its check
// point moves on within its wait hint. 1 when the start request was accepted
// and the status could be read, whether or not the service then ran.
int StartSCM(const wchar_t* serviceName);
