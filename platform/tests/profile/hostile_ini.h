// INI files made against the reader, for its tests and its benchmark.
//
// Section names that the reader's former index sent to a few slots: it
// hashed a name by FNV-1a over its upper-case characters, with no key, and
// took the hash modulo its table of 2n + 1 slots (n sections), probed in a
// line, decoding each name it passed. Names whose hashes fall among the
// first few slots all probe through one run, so that a file of n of them
// took n²/2 probes to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// `count` names of ten capitals whose former hashes modulo `tableSize` fall
// below `slots`: the nine first characters count up, the last is each
// letter in turn.
inline std::vector<std::string> namesCollidingUnderFnv(std::size_t count, std::uint64_t tableSize,
                                                       std::uint64_t slots) {
  constexpr std::uint64_t kBasis = 14695981039346656037u, kPrime = 1099511628211u;
  std::vector<std::string> names;
  names.reserve(count);
  std::string name(10, 'A');
  for (std::uint64_t counter = 0; names.size() < count; ++counter) {
    std::uint64_t prefix = kBasis;
    for (std::uint64_t i = 0, rest = counter; i < 9; ++i, rest /= 26) {
      name[i] = static_cast<char>('A' + rest % 26);
      prefix = (prefix ^ static_cast<unsigned char>(name[i])) * kPrime;
    }
    for (char last = 'A'; last <= 'Z' && names.size() < count; ++last)
      if ((prefix ^ static_cast<unsigned char>(last)) * kPrime % tableSize < slots) {
        name[9] = last;
        names.push_back(name);
      }
  }
  return names;
}

// A section "[name]" with the key line "k=v" for each name.
inline std::string sectionsOf(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += "[" + name + "]\r\nk=v\r\n";
  return text;
}

// 20,000 sections named against the former index: 380 kB, which took it 20 s
// to read.
inline std::vector<std::string> collidingNames() { return namesCollidingUnderFnv(20000, 2 * 20000 + 1, 256); }

// A file of exactly 4 MB, the reader's bound: the sections of 20,000 names
// chosen against the former index (for its table's size in this file), then
// the first section of one name, "[Dupé]" with "k=first", and some 477,000
// more of that name spelt in cases that differ in bytes ("[DUPÉ]",
// "[dupé]", "[dUpÉ]"), then a comment up to the bound. `names` gets the
// colliding names.
inline std::string duplicatesAtTheBound(std::vector<std::string>& names) {
  constexpr std::size_t kBound = 4u << 20, kColliding = 20000;
  constexpr std::string_view kFirst = "[Dup\xE9]\r\nk=first\r\n";
  constexpr std::string_view kLater[] = {"[DUP\xC9]\r\n", "[dup\xE9]\r\n", "[dUp\xC9]\r\n"};
  const std::size_t head = kColliding * std::string_view("[ABCDEFGHIJ]\r\nk=v\r\n").size() + kFirst.size();
  const std::size_t duplicates = (kBound - head - 3) / kLater[0].size();
  names = namesCollidingUnderFnv(kColliding, 2 * (kColliding + 1 + duplicates) + 1, 1024);
  std::string text = sectionsOf(names);
  text.reserve(kBound);
  text += kFirst;
  for (std::size_t i = 0; i < duplicates; ++i) text += kLater[i % 3];
  text += ";" + std::string(kBound - text.size() - 3, 'p') + "\r\n";
  return text;
}

// A file of exactly 4 MB, one section "[Big]" of two million bare keys of one
// letter ("a" to "z" in turn), then "Entry9999=last" and "ENTRY9999=second":
// a search of the section's lines for a key took 70 ms.
inline std::string keysAtTheBound() {
  constexpr std::size_t kBound = 4u << 20;
  constexpr std::string_view kLast = "Entry9999=last\r\nENTRY9999=second\r\n";
  std::string text = "[Big]\r\n";
  text.reserve(kBound);
  for (char key = 'a'; text.size() + 2 + kLast.size() <= kBound; key = key == 'z' ? 'a' : static_cast<char>(key + 1))
    (text += key) += '\n';
  return text += kLast;
}
