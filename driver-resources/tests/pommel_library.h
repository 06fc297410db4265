// Pommel as the driver's settings dialogs use it: loaded by its Windows name
// as a data file, its resources read by type, number and language.
#pragma once

#include <win/loader.h>
#include <win/resources.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace pommel_test {

constexpr WORD kDutch = 1043;
constexpr WORD kEnglishUs = 1033;

struct IdRange {
  int first, last;
};

inline std::set<int> idsOf(std::initializer_list<IdRange> ranges) {
  std::set<int> ids;
  for (const IdRange& r : ranges)
    for (int id = r.first; id <= r.last; ++id) ids.insert(id);
  return ids;
}

// Little-endian reads that a test can trust on short data.
inline WORD word(std::span<const BYTE> bytes, size_t offset) {
  WORD v = 0;
  if (offset + 2 <= bytes.size()) std::memcpy(&v, bytes.data() + offset, 2);
  return v;
}
inline DWORD dword(std::span<const BYTE> bytes, size_t offset) {
  DWORD v = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

class PommelLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryExW(L"Pommel.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override {
    if (module) {
      EXPECT_TRUE(FreeLibrary(module));
    }
  }

  // The bytes of a resource in one language, through FindResourceEx,
  // LoadResource, LockResource and SizeofResource.
  std::optional<std::span<const BYTE>> resource(LPCWSTR type, int id, WORD language = kDutch) const {
    HRSRC found = FindResourceExW(module, type, MAKEINTRESOURCEW(id), language);
    if (!found) return std::nullopt;
    HGLOBAL loaded = LoadResource(module, found);
    auto* data = static_cast<const BYTE*>(LockResource(loaded));
    if (!data) return std::nullopt;
    return std::span<const BYTE>(data, SizeofResource(module, found));
  }

  // Every number below `limit` under which the library holds a resource of a type.
  std::set<int> numbersOf(LPCWSTR type, int limit = 1000) const {
    std::set<int> ids;
    for (int id = 1; id < limit; ++id)
      if (FindResourceW(module, MAKEINTRESOURCEW(id), type)) ids.insert(id);
    return ids;
  }

  HMODULE module = nullptr;
};

}  // namespace pommel_test
