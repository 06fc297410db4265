// Giving a new device its IPv4 address by its MAC address: make sure nothing
// answers at the address, bind the address to the MAC address in the ARP
// table and ping through the entry, then send the device its address, mask and
// gateway in one datagram to port 49999, answered 'S' or 'F'.
#pragma once

// 1 the device took the setting, 3 some host already answers at the address,
// 0 any other failure. Addresses are 8-bit text.
int SetDeviceIpAddress(const char* ip, const char* mac, const char* mask, const char* gateway);

// 1 the ARP step ran, 255 the address is taken, 0 bad input or no entry made.
int AssignAddressByArp(const char* ip, const char* mac);

// 0 entries were tried on every interface with ARP rows, 1 bad input or
// nothing to do.
int AddStaticArpEntry(const char* ip, const char* mac);
int DeleteArpEntry(const char* ip);

// 1 when a host answered one of `count` echo requests.
int PingHost(int count, const char* ip);

// Sends the command byte, then `data`, to UDP port 49999 and waits for the
// one-byte answer: 1 for 'S', 0 for anything else or no answer in time, -1
// for a socket failure or a negative timeout other than -1 (no limit).
int SendUdpCommand(const char* ip, int timeoutSeconds, unsigned char command, const unsigned char* data, int length);
int SendAddressRecord(const char* ip, int timeoutSeconds, const unsigned char* record);
