// The version resource in its VS_VERSIONINFO form: each node is a length, a
// value length, a type (0 binary, 1 text), a UTF-16 key, then its value and
// its children, each aligned to four bytes.
#include "pommel.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace pommel {
namespace {

constexpr WORD kMajor = 1, kMinor = 3, kBuild = 0, kRevision = 0;
constexpr std::wstring_view kVersionText = L"1.03.0.0";
constexpr std::wstring_view kProductName = L"Orvan Color Printer Driver GUI";
constexpr WORD kTranslationLanguage = 0x0413;  // Dutch (Netherlands)
constexpr WORD kTranslationCodePage = 0x04B0;  // UTF-16
constexpr std::wstring_view kTranslationKey = L"041304b0";

constexpr std::pair<std::wstring_view, std::wstring_view> kStrings[] = {
    {L"CompanyName", L"Orvan"},     {L"FileDescription", kProductName},          {L"FileVersion", kVersionText},
    {L"InternalName", L"Pommel"},   {L"LegalCopyright", L"Copyright (C) Orvan"}, {L"OriginalFilename", L"Pommel.dll"},
    {L"ProductName", kProductName}, {L"ProductVersion", kVersionText},
};

using Bytes = std::vector<BYTE>;

void put16(Bytes& out, WORD v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void put32(Bytes& out, DWORD v) {
  put16(out, static_cast<WORD>(v));
  put16(out, static_cast<WORD>(v >> 16));
}
void putText(Bytes& out, std::wstring_view text) {  // UTF-16 with terminator; the texts are all BMP
  for (wchar_t c : text) put16(out, static_cast<WORD>(c));
  put16(out, 0);
}
void align4(Bytes& out) {
  while (out.size() % 4) out.push_back(0);
}

enum class Kind : WORD { binary = 0, text = 1 };

// One node; `valueLength` counts bytes for binary values, characters for text.
Bytes node(std::wstring_view key, Kind kind, const Bytes& value, WORD valueLength, const std::vector<Bytes>& children) {
  Bytes out;
  put16(out, 0);  // length, set below
  put16(out, valueLength);
  put16(out, static_cast<WORD>(kind));
  putText(out, key);
  align4(out);
  out.insert(out.end(), value.begin(), value.end());
  for (const Bytes& child : children) {
    align4(out);
    out.insert(out.end(), child.begin(), child.end());
  }
  const auto length = static_cast<WORD>(out.size());
  std::memcpy(out.data(), &length, 2);
  return out;
}

Bytes textNode(std::wstring_view key, std::wstring_view value) {
  Bytes text;
  putText(text, value);
  return node(key, Kind::text, text, static_cast<WORD>(value.size() + 1), {});
}

Bytes fixedFileInfo() {
  Bytes out;
  const DWORD versionHigh = (DWORD{kMajor} << 16) | kMinor;
  const DWORD versionLow = (DWORD{kBuild} << 16) | kRevision;
  put32(out, 0xFEEF04BD);   // signature
  put32(out, 0x00010000);   // structure version 1.0
  put32(out, versionHigh);  // file version
  put32(out, versionLow);
  put32(out, versionHigh);  // product version
  put32(out, versionLow);
  put32(out, 0x3F);        // flags mask
  put32(out, 0);           // flags: a release build
  put32(out, 0x00040004);  // operating system: 32-bit Windows on NT
  put32(out, 2);           // file type: a library
  put32(out, 0);           // subtype
  put32(out, 0);           // date, high and low
  put32(out, 0);
  return out;
}

}  // namespace

std::vector<BYTE> versionBlock() {
  std::vector<Bytes> strings;
  for (const auto& [key, value] : kStrings) strings.push_back(textNode(key, value));
  Bytes stringTable = node(kTranslationKey, Kind::text, {}, 0, strings);
  Bytes stringFileInfo = node(L"StringFileInfo", Kind::text, {}, 0, {stringTable});

  Bytes translation;
  put16(translation, kTranslationLanguage);
  put16(translation, kTranslationCodePage);
  Bytes var = node(L"Translation", Kind::binary, translation, static_cast<WORD>(translation.size()), {});
  Bytes varFileInfo = node(L"VarFileInfo", Kind::text, {}, 0, {var});

  const Bytes fixed = fixedFileInfo();
  return node(L"VS_VERSION_INFO", Kind::binary, fixed, static_cast<WORD>(fixed.size()), {stringFileInfo, varFileInfo});
}

}  // namespace pommel
