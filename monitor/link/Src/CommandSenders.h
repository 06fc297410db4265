// The two command senders: one TCP connection to port 49999, or USB printing
// class vendor SET requests on the monitored printer interface. Neither reads
// a reply; the effect of a command shows in later block reads.
#pragma once

#include <win/winsock.h>

void SendNetworkCommand(int length, const char* text);
void SendUsbVendorCommand(int length, const char* text);

// The TCP sender's steps.
SOCKET OpenCommandSocket(const char* host);
int SendAll(SOCKET socket, const char* text, int length);
int CloseCommandSocket(SOCKET socket);
