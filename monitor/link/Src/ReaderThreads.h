// The two reader threads that keep the device-data record current: one for a
// printer on a USB port, one for a device on the network. Exactly one serves
// at a time; it serves the pending request code pass by pass, or reads the
// status block on every tenth idle pass. Between status reads the idle
// reader waits until a request comes or its inputs change (ReaderInput).
#pragma once

#include "Data/LinkState.h"

#include <win/base.h>

#include <string>

extern ReaderInput UsbReaderStop;
extern ReaderInput NetworkReaderStop;

// The channel name the USB reader last looked the interface up for; cleared
// by a failed status read, which forces a new lookup.
std::wstring GetSavedChannelName();

// Thread procedures for CreateThread: the USB reader returns 0, the network
// reader 1.
DWORD WINAPI UsbReaderThread(LPVOID);
DWORD WINAPI NetworkReaderThread(LPVOID);
