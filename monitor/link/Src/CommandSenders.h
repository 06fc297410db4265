// The two command senders: one TCP connection to port 49999, or USB printing
// class vendor SET requests on the monitored printer interface. Neither reads
// a reply; the effect of a command shows in later block reads. Each says what
// it met, so that a caller can tell a device it never reached.
#pragma once

#include <win/winsock.h>

enum class SendStatus {
  NotConnected,  // no connection, or the device took no packet: nothing reached it
  Incomplete,    // the device was reached, but the text was cut off
  Complete,      // every byte went out
};

SendStatus SendNetworkCommand(int length, const char* text);
SendStatus SendUsbVendorCommand(int length, const char* text);

// The TCP sender's steps, inside the sender's Windows Sockets use: the
// connected socket or INVALID_SOCKET, the count of bytes sent, and the
// orderly end of the connection.
SOCKET OpenCommandSocket(const char* host);
int SendAll(SOCKET socket, const char* text, int length);
int CloseCommandSocket(SOCKET socket);
