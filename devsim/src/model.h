// The device's state: its blocks and what they mean together. Not locked:
// Device::Impl holds it under its mutex.
#pragma once

#include <devsim/block.h>
#include <devsim/device.h>
#include <devsim/profile.h>
#include <devsim/tyv_text.h>

#include <array>
#include <optional>
#include <string>

namespace devsim {

using Blocks = std::array<Block, kHighestBlock + 1>;  // index = block number

// The blocks of a device of this profile, ready and idle.
Blocks initialBlocks(const Profile& profile);

// The wired IPv4 address the device reports (and its static setting).
void setWiredAddress(Blocks& blocks, const std::array<std::uint8_t, 4>& address,
                     const std::array<std::uint8_t, 4>& mask);

// Static address, mask and gateway from the address-setting datagram: DHCP off.
void setStaticAddress(Blocks& blocks, const std::array<std::uint8_t, 4>& address,
                      const std::array<std::uint8_t, 4>& mask, const std::array<std::uint8_t, 4>& gateway);

// Writes the condition into the status block.
void showCondition(Blocks& blocks, Condition condition);

// Appends a job record (the oldest goes when all 20 are used); returns its index.
unsigned addJob(Blocks& blocks, const PrintJob& job, std::uint16_t status, std::uint32_t startTime);
// Page counters of a printed sheet: total, and duplex when two-sided.
void countPages(Blocks& blocks, std::uint16_t pages, bool duplex);

enum class ElementOutcome { Applied, Ignored, BadValue };
// Applies one "@TYV_SET" element that sets a block value. Ignored: the device
// keeps no byte for this keyword; BadValue: the value text is not one the
// keyword takes (nothing changes).
ElementOutcome applySetting(Blocks& blocks, const TyvElement& element);
// The device side of a setting that touches others (DHCP off: the reported
// address is the static one).
void settleNetwork(Blocks& blocks);

// One-shot commands (test prints, clears, output checks, remote actions).
bool isCommand(std::string_view keyword);

// The block as the wire carries it, with the faults that change replies.
std::string blockReply(const Blocks& blocks, std::uint8_t number, const Faults& faults);

}  // namespace devsim
