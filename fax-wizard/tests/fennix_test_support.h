// Helpers of Fennix's tests: address-book files built byte by byte, apart
// from the code under test, and a private folder with machine state.
#pragma once

#include "AddressBook.h"

#include <platform/test_folder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fennix::test {

using platform::testing::TempFolder;

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The names of the files in `folder` (its folders left out): a file written
// whole leaves nothing beside it.
inline std::set<std::string> FileNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (!entry.is_directory()) names.insert(entry.path().filename().string());
  return names;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One entry of a file, in the file's own terms.
struct FileEntry {
  uint8_t type = 0;
  std::u16string name, fax, company, department, telephone, nameReading, companyReading;
  std::vector<uint16_t> members;
  int32_t index = 0;
  uint8_t inRecipients = 0;
};

class BookBytes {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Text(const std::u16string& text, size_t units) {
    for (size_t i = 0; i < units; ++i) U16(i < text.size() ? text[i] : 0);
  }
  void Entry(const FileEntry& e) {
    U8(e.type);
    Text(e.name, 34);
    Text(e.fax, 42);
    Text(e.company, 66);
    Text(e.department, 66);
    Text(e.telephone, 42);
    Text(e.nameReading, 34);
    Text(e.companyReading, 66);
    U16(static_cast<uint16_t>(e.members.size()));
    U32(static_cast<uint32_t>(e.index));
    U8(e.inRecipients);
    for (uint16_t m : e.members) U16(m);
  }
  // A whole file: L, N, the entries, the page state and the page value.
  static std::vector<uint8_t> File(const std::vector<FileEntry>& entries, uint8_t stateByte = 0, int32_t value = 0) {
    BookBytes body;
    body.U32(static_cast<uint32_t>(entries.size()));
    for (const FileEntry& e : entries) body.Entry(e);
    for (int i = 0; i < 766; ++i) body.U8(static_cast<uint8_t>(stateByte + i));
    body.U32(static_cast<uint32_t>(value));
    BookBytes file;
    file.U32(static_cast<uint32_t>(body.bytes.size()));
    file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
    return file.bytes;
  }
  std::vector<uint8_t> bytes;
};

inline FileEntry Contact(int32_t index, std::u16string name, std::u16string fax, std::u16string company = u"") {
  FileEntry e;
  e.index = index;
  e.name = std::move(name);
  e.fax = std::move(fax);
  e.company = std::move(company);
  return e;
}

inline FileEntry Group(int32_t index, std::u16string name, std::vector<uint16_t> members) {
  FileEntry e;
  e.type = 1;
  e.index = index;
  e.name = std::move(name);
  e.members = std::move(members);
  return e;
}

inline tagAddressRecord MakeContact(const std::wstring& name, const std::wstring& fax,
                                    const std::wstring& company = L"") {
  tagAddressRecord r;
  SetFieldText(r.name, name);
  SetFieldText(r.fax, fax);
  SetFieldText(r.company, company);
  return r;
}

// The store of a book's entries, read from their file bytes.
inline CZKAAddressBookDB LoadedBook(const std::vector<FileEntry>& entries) {
  CZKAAddressBookDB book;
  const auto bytes = BookBytes::File(entries);
  EXPECT_TRUE(book.LoadFromBuffer(std::span(bytes).subspan(4)));
  return book;
}

}  // namespace fennix::test

namespace fennix::test {

// An INI file read apart from the layer: sections and keys in file order.
// UTF-16LE with its byte-order mark, or else single-byte text.
struct IniSection {
  std::wstring name;
  std::vector<std::pair<std::wstring, std::wstring>> keys;
};

struct IniFile {
  bool unicode = false;
  std::vector<IniSection> sections;

  const IniSection* Section(const std::wstring& name) const {
    for (const IniSection& s : sections) {
      if (s.name == name) return &s;
    }
    return nullptr;
  }
  std::vector<std::wstring> SectionNames() const {
    std::vector<std::wstring> names;
    for (const IniSection& s : sections) names.push_back(s.name);
    return names;
  }
};

inline IniFile ParseIni(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  IniFile ini;
  std::wstring text;
  ini.unicode = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  if (ini.unicode) {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) text.push_back(static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8));
  } else {
    for (uint8_t b : bytes) text.push_back(static_cast<wchar_t>(b));
  }
  std::wstring line;
  auto take = [&] {
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
      ini.sections.push_back({line.substr(1, line.size() - 2), {}});
    } else if (const size_t eq = line.find(L'='); eq != std::wstring::npos && !ini.sections.empty()) {
      ini.sections.back().keys.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    line.clear();
  };
  for (wchar_t c : text) {
    if (c == L'\n') {
      take();
    } else {
      line.push_back(c);
    }
  }
  take();
  return ini;
}

using IniKeys = std::vector<std::pair<std::wstring, std::wstring>>;

}  // namespace fennix::test
