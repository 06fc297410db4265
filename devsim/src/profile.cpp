#include <devsim/profile.h>

#include <charconv>

namespace devsim {
namespace {

constexpr std::string_view kModelNames[] = {"VX 4100L", "VX 520DN",  "VX 6200",   "VX 6300DN", "VX 4100SFL",
                                            "VX 520SN", "VX 520SFN", "VX 6200SF", "VX 6300SF"};

bool parseByte(std::string_view text, std::uint8_t& out) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value > 255) return false;
  out = static_cast<std::uint8_t>(value);
  return true;
}

bool parseFlag(std::string_view text, bool& out) {
  if (text == "1" || text == "on" || text == "yes") return out = true, true;
  if (text == "0" || text == "off" || text == "no") return out = false, true;
  return false;
}

// "00-80-92-1A-2B-3C" or with colons.
bool parseMac(std::string_view text, std::array<std::uint8_t, 6>& out) {
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < 6; ++i) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data() + 3 * i, text.data() + 3 * i + 2, value, 16);
    if (ec != std::errc{} || end != text.data() + 3 * i + 2) return false;
    if (i < 5 && text[3 * i + 2] != '-' && text[3 * i + 2] != ':') return false;
    out[i] = static_cast<std::uint8_t>(value);
  }
  return true;
}

}  // namespace

std::string_view modelNameOf(std::uint8_t modelIndex) {
  return modelIndex < std::size(kModelNames) ? kModelNames[modelIndex] : kModelNames[1];
}

std::string Profile::reportedModelName() const {
  return modelName.empty() ? std::string(modelNameOf(modelIndex)) : modelName;
}

bool applyProfileItem(Profile& p, std::string_view item, std::string& error) {
  auto eq = item.find('=');
  if (eq == std::string_view::npos) {
    error = "profile item without '=': " + std::string(item);
    return false;
  }
  std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
  bool ok = true;
  if (key == "model")
    ok = parseByte(value, p.modelIndex);
  else if (key == "brand")
    ok = parseByte(value, p.brandCode) && p.brandCode < 8;
  else if (key == "variant")
    ok = parseByte(value, p.variant);
  else if (key == "name")
    p.modelName = value;
  else if (key == "brand-name")
    p.brandName = value;
  else if (key == "tray2")
    ok = parseFlag(value, p.secondTray);
  else if (key == "duplex")
    ok = parseFlag(value, p.duplex);
  else if (key == "wifi")
    ok = parseFlag(value, p.wifi);
  else if (key == "pcl")
    ok = parseFlag(value, p.pcl);
  else if (key == "protect")
    ok = parseFlag(value, p.accessProtection);
  else if (key == "admin-code")
    ok = value.size() <= 8, p.adminCode = value;
  else if (key == "service-code")
    ok = value.size() <= 8, p.serviceCode = value;
  else if (key == "mac")
    ok = parseMac(value, p.mac);
  else if (key == "wifi-mac")
    ok = parseMac(value, p.wifiMac);
  else if (key == "serial")
    ok = value.size() <= 12, p.serialNumber = value;
  else {
    error = "unknown profile item: " + std::string(key);
    return false;
  }
  if (!ok) error = "bad value for profile item " + std::string(key) + ": " + std::string(value);
  return ok;
}

}  // namespace devsim
