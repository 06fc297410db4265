// Case-insensitive comparison of names as Windows does it for file names,
// INI sections and keys, and registry keys: by upper-case fold, for every
// script, independent of the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::detail {

std::wstring foldCase(std::wstring_view text);
bool equalsNoCase(std::wstring_view a, std::wstring_view b);

// A secret key for foldedHash, drawn from the kernel's random source: the
// process's own, drawn once, or a new one.
struct FoldHashKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  static const FoldHashKey& ofProcess();
  static FoldHashKey random();
};

// A hash of the fold under a secret key (SipHash-1-3): names equal but for
// case hash alike, and names read from a file or a hive cannot be chosen to
// collide, as they can under a hash without a key.
std::uint64_t foldedHash(std::wstring_view text, const FoldHashKey& key);

}  // namespace platform::detail
