// Starting contents of the blocks and the status the device shows.
#include "model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace devsim {
namespace {

using Address = std::array<std::uint8_t, 4>;

constexpr std::uint8_t kPaperA4 = 9;
constexpr std::uint8_t kPaperPlain = 1;

// Status block bytes.
constexpr std::size_t kWifiBrandByte = 9, kModelByte = 10, kStateByte = 36, kSubStateByte = 37;
constexpr std::size_t kWarnings0 = 40, kPaperOutByte = 43, kPdlByte = 51, kTonerByte = 52;
constexpr std::size_t kTonerEndByte = 53, kTonerChoiceByte = 54, kOptionsByte = 57, kThirdByte = 59, kVariantByte = 63;
constexpr std::uint8_t kTray2Installed = 0x10;
constexpr std::uint8_t kOutBypass = 0x10, kOutTray1 = 0x20, kOutTray2 = 0x40;
constexpr std::uint8_t kTonerNearEmpty = 0x80;  // byte 40 bit 7

void fillStatus(Block& b, const Profile& p) {
  b[kWifiBrandByte] = static_cast<std::uint8_t>((p.wifi ? 1 : 0) | ((p.brandCode & 7) << 3));
  b[kModelByte] = p.modelIndex;
  b[kStateByte] = 1;  // Ready
  b[44] = kPaperA4;   // bypass, tray 1, tray 2 sizes
  b[45] = kPaperA4;
  b[46] = p.secondTray ? kPaperA4 : 0;
  b[48] = kPaperPlain;  // and types
  b[49] = kPaperPlain;
  b[50] = p.secondTray ? kPaperPlain : 0;
  b[kPdlByte] = p.pcl ? 1 : 0;
  b[kTonerByte] = 80;
  b[kTonerEndByte] = 1;     // stop printing at toner end
  b[kTonerChoiceByte] = 1;  // the choice is offered
  b[kOptionsByte] = p.secondTray ? kTray2Installed : 0;
  b[kVariantByte] = p.variant;
}

void fillSystem(Block& b, const Profile& p) {
  b[6] = 80;  // remaining life, percent: fuser, transfer roller
  b[7] = 75;
  b[20] = 90;  // paper feed roller
  b[8] = 1;    // sleep mode: not limited
  putText(b, 36, 8, "V1.03");
  putNumber(b, 44, 4, 1234);  // total pages
  b[48] = 0;                  // auto continue
  b[49] = 1;                  // sub paper
  b[50] = 1;                  // blank pages
  b[51] = 0;                  // energy saver 1
  b[52] = 1;                  // energy saver 2: after 30 s
  b[53] = 5;                  // its timer, minutes
  b[56] = 1;                  // English
  b[57] = p.accessProtection ? 1 : 0;
  b[58] = 0;                 // two-sided print off
  b[59] = 0;                 // print error page
  putNumber(b, 60, 2, 1);    // copies
  putNumber(b, 62, 2, 128);  // memory, MB
}

void fillPaper(Block& b, const Profile& p) {
  b[5] = 1;   // priority tray 1
  b[6] = 0;   // bypass: machine setting
  b[7] = 1;   // size mismatch detection
  b[10] = 1;  // custom units: millimetres
  b[11] = 1;
  putNumber(b, 16, 4, 210000);  // tray 1 custom width / length, thousandths of a mm
  putNumber(b, 12, 4, 297000);
  putNumber(b, 24, 4, 210000);  // bypass
  putNumber(b, 20, 4, 297000);
  putNumber(b, 48, 4, 850);  // tray 1 in hundredths of an inch
  putNumber(b, 44, 4, 1100);
  putNumber(b, 56, 4, 850);  // bypass
  putNumber(b, 52, 4, 1100);
  putNumber(b, 60, 4, p.duplex ? 321 : 0);  // duplex counter
}

void fillNetwork(Blocks& blocks, const Profile& p) {
  Block& b4 = blocks[4];
  std::copy(p.mac.begin(), p.mac.end(), b4.begin() + 56);
  b4[63] = 1;  // DHCP on

  Block& b5 = blocks[5];
  b5[5] = 0;                     // Ethernet speed auto
  putNumber(b5, 6, 2, 60);       // network time-out, s
  putNumber(b5, 8, 2, 60);       // USB time-out, s
  putText(b5, 14, 32, "local");  // domain name from DHCP
  putText(b5, 46, 8, p.adminCode);
  b5[58] = p.wifi ? 1 : 0;

  Block& b6 = blocks[6];
  putNumber(b6, 40, 2, 25);  // SMTP port
  putText(b6, 42, 22, "admin@printer.local");

  Block& b7 = blocks[7];
  putText(b7, 5, 32, "local");
  b7[56] = 1;  // DNS auto
  b7[57] = 1;  // fixed USB port

  putText(blocks[9], 5, 15, "public");
  putText(blocks[9], 56, 8, p.serviceCode);
}

void fillPrinterLanguage(Blocks& blocks) {
  Block& b10 = blocks[10];
  b10[5] = 0;                   // portrait
  putNumber(b10, 6, 2, 0);      // font number
  putNumber(b10, 8, 4, 48);     // 12.00 points
  putNumber(b10, 12, 4, 0);     // Roman-8
  putNumber(b10, 16, 2, 1000);  // pitch 10.00
  b10[18] = 60;                 // form lines
  b10[19] = 1;                  // courier regular
  putText(blocks[36], 32, 32, "PCL5e 1.00");
  putText(blocks[37], 32, 32, "PCLXL 2.10");
  putText(blocks[38], 32, 32, "PS3 3016.102");
}

void fillWireless(Blocks& blocks, const Profile& p) {
  Block& b86 = blocks[86];
  if (p.wifi) {
    std::copy(p.wifiMac.begin(), p.wifiMac.end(), b86.begin() + 5);
    putText(b86, 12, 32, "OrvanNet");
    b86[44] = 6;   // channel
    b86[45] = 85;  // signal, percent
    b86[46] = 2;   // connected
  } else {
    b86[46] = 0;  // inactive
  }
  Block& b87 = blocks[87];
  putText(b87, 6, 32, p.wifi ? "OrvanNet" : "");
  b87[39] = 6;
  b87[40] = 2;  // WPA2-PSK
  b87[41] = 2;  // AES
  putText(blocks[90], 13, 32, "DIRECT-Orvan");
}

void fillIpv6(Blocks& blocks, const Profile& p) {
  char linkLocal[64];
  std::snprintf(linkLocal, sizeof linkLocal, "fe80::%x:%xff:fe%x:%x", (p.mac[0] ^ 2) << 8 | p.mac[1], p.mac[2],
                p.mac[3], p.mac[4] << 8 | p.mac[5]);
  putText(blocks[76], 6, 58, linkLocal);
  Block& b82 = blocks[82];
  b82[5] = 0;   // DHCPv6 off
  b82[6] = 64;  // prefix length
  b82[7] = 1;   // IPv6 on
  b82[9] = 1;   // DNS auto
}

void fillService(Blocks& blocks, const Profile& p) {
  Block& b39 = blocks[39];
  b39[36] = p.brandCode;  // brand id
  b39[40] = 185;          // fusing temperatures: thick paper 2, recycled
  b39[41] = 160;
  putText(b39, 42, 12, p.serialNumber);

  Block& b70 = blocks[70];
  const std::uint8_t fusing[] = {170, 185, 155, 190, 185};  // plain, thick, thin, envelope, postcard
  std::copy(std::begin(fusing), std::end(fusing), b70.begin() + 29);
  b70[35] = 200;                  // printable sheets after toner near-empty
  b70[36] = 100;                  // printable dot count
  putNumber(b70, 52, 2, 1200);    // charge bias
  putNumber(b70, 54, 2, 250);     // development bias
  putNumber(b70, 56, 4, 123456);  // main motor rotation time
  putNumber(b70, 60, 4, 5400);    // transfer roller: time

  Block& b71 = blocks[71];
  b71[5] = 75;  // remaining levels: transfer unit, paper feed roller, fusing unit
  b71[6] = 90;
  b71[7] = 80;
  b71[8] = 1;                   // EM life display: maintenance parts reported
  b71[17] = 1;                  // AirPrint enabled
  putNumber(b71, 32, 4, 7200);  // fusing unit: time
  putNumber(b71, 36, 4, 1234);  // transfer roller: pages
  putNumber(b71, 40, 4, 1234);  // fusing unit: pages
  putNumber(b71, 60, 4, 1234);  // paper feed roller: pages
  putNumber(b71, 56, 4, 8800);  // total engine counter

  Block& b72 = blocks[72];
  b72[9] = 155;  // fusing temperatures: standby, low power
  b72[10] = 100;
  b72[17] = 175;  // special paper
  b72[18] = 74;   // 1-beam and 2-beam LD power
  b72[19] = 100;
  putNumber(b72, 48, 4, 310);  // power-on and sleep recovery counts
  putNumber(b72, 52, 4, 42);
}

void fillDeviceNames(Blocks& blocks, const Profile& p) {
  putText(blocks[44], 6, 32, p.reportedModelName());
  blocks[45][39] = 0;  // active interface: Ethernet
}

}  // namespace

Blocks initialBlocks(const Profile& profile) {
  Blocks blocks;
  for (unsigned n = 0; n <= kHighestBlock; ++n) blocks[n] = emptyBlock(static_cast<std::uint8_t>(n));
  fillStatus(blocks[kStatusBlock], profile);
  fillSystem(blocks[1], profile);
  fillPaper(blocks[2], profile);
  fillNetwork(blocks, profile);
  fillPrinterLanguage(blocks);
  fillWireless(blocks, profile);
  fillIpv6(blocks, profile);
  fillService(blocks, profile);
  fillDeviceNames(blocks, profile);
  addJob(blocks, {"report.pdf", "alice", 3}, 2, 1765000000);
  addJob(blocks, {"a-very-long-file-name-that-continues-in-the-second-block.docx", "bob", 12}, 3, 1765003600);
  addJob(blocks, {"cancelled.txt", "carol", 1}, 1, 1765007200);
  return blocks;
}

void setWiredAddress(Blocks& blocks, const Address& address, const Address& mask) {
  putAddress(blocks[4], 48, address);
  putAddress(blocks[4], 52, mask);
  putAddress(blocks[6], 10, address);
  putAddress(blocks[6], 14, mask);
}

void setStaticAddress(Blocks& blocks, const Address& address, const Address& mask, const Address& gateway) {
  putAddress(blocks[6], 10, address);
  putAddress(blocks[6], 14, mask);
  putAddress(blocks[6], 18, gateway);
  blocks[4][63] = 0;
  settleNetwork(blocks);
}

void settleNetwork(Blocks& blocks) {
  if (blocks[4][63] != 0) return;                  // DHCP keeps the addresses it was given
  std::memcpy(&blocks[4][48], &blocks[6][10], 8);  // address and mask
  std::memcpy(&blocks[5][10], &blocks[6][18], 4);  // gateway
}

void showCondition(Blocks& blocks, Condition condition) {
  Block& b = blocks[kStatusBlock];
  struct Shown {
    std::uint8_t state, subState;
  };
  Shown shown{1, 0};
  b[kPaperOutByte] &= static_cast<std::uint8_t>(~(kOutBypass | kOutTray1 | kOutTray2));
  if (condition == Condition::Ready) {  // a fresh cartridge clears the toner warnings
    b[kWarnings0] &= static_cast<std::uint8_t>(~kTonerNearEmpty);
    if (b[kTonerByte] <= 10) b[kTonerByte] = 80;
  }
  switch (condition) {
    case Condition::Ready:
      break;
    case Condition::WarmingUp:
      shown = {2, 0};
      break;
    case Condition::Printing:
      shown = {4, 0};
      break;
    case Condition::EnergySaver:
      shown = {15, 0};
      break;
    case Condition::PaperOutTray1:
      shown = {35, 1}, b[kPaperOutByte] |= kOutTray1;
      break;
    case Condition::PaperOutTray2:
      shown = {35, 2}, b[kPaperOutByte] |= kOutTray2;
      break;
    case Condition::PaperOutBypass:
      shown = {35, 3}, b[kPaperOutByte] |= kOutBypass;
      break;
    case Condition::Jam:
      shown = {34, 1};
      break;
    case Condition::TonerLow:
      b[kWarnings0] |= kTonerNearEmpty, b[kTonerByte] = 10;
      break;
    case Condition::TonerEmpty:
      shown = {42, 1}, b[kTonerByte] = 0;
      break;
    case Condition::CoverOpen:
      shown = {33, 0};
      break;
  }
  b[kStateByte] = shown.state;
  b[kSubStateByte] = shown.subState;
  b[kThirdByte] = 0;
}

unsigned addJob(Blocks& blocks, const PrintJob& job, std::uint16_t status, std::uint32_t startTime) {
  unsigned used = 0;
  while (used < kJobCount && getNumber(blocks[jobRecordBlock(used)], 58, 2) != 0) ++used;
  if (used == kJobCount) {  // the oldest record goes
    for (unsigned i = 1; i < kJobCount; ++i) {
      std::copy(blocks[jobRecordBlock(i)].begin() + 5, blocks[jobRecordBlock(i)].end(),
                blocks[jobRecordBlock(i - 1)].begin() + 5);
      std::copy(blocks[jobNameBlock(i)].begin() + 5, blocks[jobNameBlock(i)].end(),
                blocks[jobNameBlock(i - 1)].begin() + 5);
    }
    used = kJobCount - 1;
  }
  Block& record = blocks[jobRecordBlock(used)];
  Block& name = blocks[jobNameBlock(used)];
  record = emptyBlock(jobRecordBlock(used));
  name = emptyBlock(jobNameBlock(used));
  std::string_view file = job.fileName;
  putText(record, 6, 30, file.substr(0, 30));
  putText(name, 6, 50, file.size() > 30 ? file.substr(30) : std::string_view{});
  putText(record, 36, 20, job.user);
  putNumber(record, 56, 2, job.pages);
  putNumber(record, 58, 2, status);
  putNumber(record, 60, 4, startTime);
  return used;
}

void countPages(Blocks& blocks, std::uint16_t pages, bool duplex) {
  putNumber(blocks[1], 44, 4, getNumber(blocks[1], 44, 4) + pages);
  if (duplex) putNumber(blocks[2], 60, 4, getNumber(blocks[2], 60, 4) + pages);
}

std::string blockReply(const Blocks& blocks, std::uint8_t number, const Faults& faults) {
  Block b = blocks[number];
  if (number == kStatusBlock && faults.state != Faults::State::Normal)
    b[kStateByte] = faults.state == Faults::State::NoAnswer ? 0xFF : 0;
  if (faults.wrongBlockNumber) b[4] = static_cast<std::uint8_t>(number % kHighestBlock + 1);
  if (faults.noPclHead) b[0] = b[1] = b[2] = 0;
  std::string reply(b.begin(), b.end());
  if (faults.replyLength == Faults::Length::Short) reply.pop_back();
  if (faults.replyLength == Faults::Length::Long) reply.push_back('\0');
  return reply;
}

}  // namespace devsim
