// The two command senders: one TCP connection to port 49999, or USB printing
// class vendor SET requests on the monitored printer interface. Neither reads
// a reply; the effect of a command shows in later block reads.
#pragma once

void SendNetworkCommand(int length, const char* text);
void SendUsbVendorCommand(int length, const char* text);
