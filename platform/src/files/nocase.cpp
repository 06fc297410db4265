#include "nocase.h"

#include "../text/text_internal.h"

#include <sys/random.h>
#include <time.h>
#include <bit>

namespace platform::detail {
namespace {

// The text facility's fold: every script, whatever the process locale.
wchar_t upper(wchar_t c) { return platform::text::unicodeUpper(c); }

class SipHash13 {
 public:
  explicit SipHash13(const FoldHashKey& key)
      : v0_(key.k0 ^ 0x736f6d6570736575u),
        v1_(key.k1 ^ 0x646f72616e646f6du),
        v2_(key.k0 ^ 0x6c7967656e657261u),
        v3_(key.k1 ^ 0x7465646279746573u) {}
  void add(std::uint64_t word) {
    v3_ ^= word;
    round();
    v0_ ^= word;
  }
  std::uint64_t end(std::uint64_t last) {
    add(last);
    v2_ ^= 0xff;
    round();
    round();
    round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  void round() {
    v0_ += v1_;
    v1_ = std::rotl(v1_, 13) ^ v0_;
    v0_ = std::rotl(v0_, 32);
    v2_ += v3_;
    v3_ = std::rotl(v3_, 16) ^ v2_;
    v0_ += v3_;
    v3_ = std::rotl(v3_, 21) ^ v0_;
    v2_ += v1_;
    v1_ = std::rotl(v1_, 17) ^ v2_;
    v2_ = std::rotl(v2_, 32);
  }
  std::uint64_t v0_, v1_, v2_, v3_;
};

std::uint64_t unit(wchar_t c) { return static_cast<std::uint32_t>(upper(c)); }

}  // namespace

std::wstring foldCase(std::wstring_view text) {
  std::wstring folded(text);
  for (auto& c : folded) c = upper(c);
  return folded;
}

bool equalsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && upper(a[i]) != upper(b[i])) return false;
  return true;
}

FoldHashKey FoldHashKey::random() {
  FoldHashKey key;
  if (::getrandom(&key, sizeof key, 0) == static_cast<ssize_t>(sizeof key)) return key;
  // Interrupted, or a kernel without the call (before Linux 3.17): the clock
  // and an address, which a file cannot foresee either.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return {static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^ reinterpret_cast<std::uintptr_t>(&key),
          static_cast<std::uint64_t>(now.tv_sec) ^ static_cast<std::uint64_t>(now.tv_nsec) << 20};
}

const FoldHashKey& FoldHashKey::ofProcess() {
  static const FoldHashKey key = random();
  return key;
}

std::uint64_t foldedHash(std::wstring_view text, const FoldHashKey& key) {
  // Two folded characters a word; the last word carries the length, as
  // SipHash's last word does.
  SipHash13 hash(key);
  std::size_t i = 0;
  for (; i + 2 <= text.size(); i += 2) hash.add(unit(text[i]) | unit(text[i + 1]) << 32);
  const std::uint64_t rest = i < text.size() ? unit(text[i]) : 0;
  return hash.end(rest | static_cast<std::uint64_t>(text.size() & 0xff) << 56);
}

}  // namespace platform::detail
