// What kind of device the simulator plays: model, options and access codes.
// The blocks it starts with follow from it (and from the address it binds).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devsim {

struct Profile {
  std::uint8_t modelIndex = 1;  // `NormalUse` byte 10: 0 "VX 4100L" ... 8 "VX 6300SF"
  std::uint8_t brandCode = 0;   // `NormalUse` byte 9 bits 3 to 5
  std::uint8_t variant = 0;     // `NormalUse` byte 63
  std::string modelName;        // empty: the name of the model index
  std::string brandName = "ORVAN";
  bool secondTray = true;               // `NormalUse` byte 57 bit 4
  bool duplex = true;                   // a duplex unit: duplex counter and settings
  bool wifi = false;                    // `NormalUse` byte 9 bit 0, a wireless interface
  bool pcl = true;                      // `NormalUse` byte 51, printer languages offered
  bool accessProtection = false;        // block 1 byte 57
  std::string adminCode = "Admin";      // block 5 bytes 46 to 53
  std::string serviceCode = "Service";  // block 9 bytes 56 to 63
  std::array<std::uint8_t, 6> mac{0x00, 0x80, 0x92, 0x1A, 0x2B, 0x3C};
  std::array<std::uint8_t, 6> wifiMac{0x00, 0x80, 0x92, 0x1A, 0x2B, 0x3D};
  std::string serialNumber = "V52000012345";

  // The name the device reports: `modelName`, or the model index's name.
  std::string reportedModelName() const;
};

// The model name of a model index ("VX 520DN" for an unknown index).
std::string_view modelNameOf(std::uint8_t modelIndex);

// Parses one "key=value" item of the program's --profile option into the
// profile (model, brand, variant, name, tray2, duplex, wifi, pcl, protect,
// admin-code, service-code, mac, serial); false with `error` set otherwise.
bool applyProfileItem(Profile& profile, std::string_view item, std::string& error);

}  // namespace devsim
