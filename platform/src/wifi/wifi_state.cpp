// The machine's Wi-Fi in the machine state: one file, machinePath("wifi") /
// "interfaces", replaced whole (files/store_text.h): "ORVAN-WIFI 1", then an
// "I" line per interface, each followed by an "N" line per network it sees.
// Texts are written as hexadecimal bytes so that any SSID survives the round
// trip.
#include "../files/store_text.h"

#include <platform/machine.h>
#include <platform/utf8.h>
#include <platform/wifi.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>

namespace platform::wifi {
namespace {

// Earlier builds kept the same lines without the header.
std::optional<std::string> earlierLines(std::string_view bytes) {
  return bytes.starts_with("I ") ? std::optional<std::string>(bytes) : std::nullopt;
}

constexpr platform::detail::StoreFormat kFormat{"ORVAN-WIFI", 1, platform::detail::kMaxStoreRecords, earlierLines};

std::optional<std::filesystem::path> storePath() { return machineFile("wifi", "interfaces"); }

// A line's kind: "I", "N", or one this version does not know.
std::string_view kindOf(std::string_view line) { return line.substr(0, line.find(' ')); }

std::string hex(const std::string& bytes) {
  std::string text = "x";  // never empty, so that the fields stay apart
  char digits[3];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    text += digits;
  }
  return text;
}

// A damaged digit pair reads as 0.
std::string unhex(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 1; i + 1 < text.size(); i += 2) {
    unsigned value = 0;
    std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

}  // namespace

bool setInterfaces(const std::vector<Interface>& list) {
  std::ostringstream out;
  for (const Interface& i : list) {
    const std::string guid(reinterpret_cast<const char*>(&i.guid), sizeof i.guid);
    out << "I " << hex(guid) << ' ' << hex(toUtf8(i.description)) << ' ' << (i.connectedSsid ? 1 : 0) << ' '
        << hex(i.connectedSsid.value_or("")) << ' ' << (i.scanCompletes ? 1 : 0) << '\n';
    for (const Network& n : i.networks)
      out << "N " << hex(n.ssid) << ' ' << n.bssType << ' ' << n.authAlgorithm << ' ' << n.cipherAlgorithm << ' '
          << n.connectable << ' ' << n.signalQuality << ' ' << hex(toUtf8(n.profileName)) << ' ' << n.securityEnabled
          << '\n';
  }
  // Records of kinds a newer store holds stay, in order, after the interfaces.
  return platform::detail::editStore(storePath(), kFormat,
                                     [&](const platform::detail::StoreText& text, std::string& records) {
                                       records = out.str();
                                       for (const auto line : text.records)
                                         if (kindOf(line) != "I" && kindOf(line) != "N") (records += line) += '\n';
                                       return true;
                                     }) == 0;
}

std::vector<Interface> interfaces() {
  std::vector<Interface> list;
  std::string bytes;
  platform::detail::StoreText text;
  platform::detail::readStore(storePath(), kFormat, bytes, text);
  for (const auto line : text.records) {
    std::istringstream fields{std::string(line)};
    std::string kind;
    fields >> kind;
    if (kind == "I") {
      std::string guid, description, connected;
      int isConnected = 0, completes = 1;
      fields >> guid >> description >> isConnected >> connected >> completes;
      Interface i;
      const std::string guidBytes = unhex(guid);
      if (guidBytes.size() == sizeof i.guid) std::memcpy(&i.guid, guidBytes.data(), sizeof i.guid);
      i.description = fromUtf8(unhex(description));
      if (isConnected) i.connectedSsid = unhex(connected);
      i.scanCompletes = completes != 0;
      list.push_back(std::move(i));
    } else if (kind == "N" && !list.empty()) {
      Network n;
      std::string ssid, profile;
      fields >> ssid >> n.bssType >> n.authAlgorithm >> n.cipherAlgorithm >> n.connectable >> n.signalQuality >>
          profile >> n.securityEnabled;
      n.ssid = unhex(ssid);
      n.profileName = fromUtf8(unhex(profile));
      list.back().networks.push_back(std::move(n));
    }
  }
  return list;
}

}  // namespace platform::wifi
