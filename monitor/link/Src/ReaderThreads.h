// The two reader threads that keep the device-data record current: one for a
// printer on a USB port, one for a device on the network. Exactly one serves
// at a time; it serves the pending request code pass by pass, or reads the
// status block on every tenth idle pass.
#pragma once

#include <win/base.h>

#include <atomic>
#include <string>

extern std::atomic<int> UsbReaderStop;
extern std::atomic<int> NetworkReaderStop;

// The channel name the USB reader last looked the interface up for; cleared
// by a failed status read, which forces a new lookup.
std::wstring GetSavedChannelName();

// Thread procedures for CreateThread: the USB reader returns 0, the network
// reader 1.
DWORD WINAPI UsbReaderThread(LPVOID);
DWORD WINAPI NetworkReaderThread(LPVOID);
