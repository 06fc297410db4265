// An index of an INI file's names, case aside: of its sections, and of the
// keys of a large section. Items are numbers the owner gives (a section's
// index, a key line's offset) in the file's order; the index keeps the first
// item of each name, as a search in that order would find it.
#pragma once

#include "../files/nocase.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

class NameIndex {
 public:
  // What an index of `count` items holds at most.
  static std::size_t memoryBound(std::size_t count) { return sizeof(NameIndex) + slotsFor(count) * sizeof(Slot); }

  // Indexes `items` in order, `nameOf(item, out)` decoding an item's name
  // into `out`; `first`, when given, gets whether each item is the first of
  // its name.
  template <class NameOf>
  void build(std::span<const std::uint32_t> items, NameOf nameOf, std::vector<bool>* first = nullptr);
  // The first item of that name, case aside.
  template <class NameOf>
  std::optional<std::uint32_t> find(std::wstring_view name, NameOf nameOf) const;
  std::size_t memoryBytes() const { return sizeof *this + table_.capacity() * sizeof(Slot); }

 private:
  // Open addressing, probed in a line: the first item of each name, by the
  // upper half of its name's hash under this index's key (the lower half
  // chooses the slot), so that a probe decodes a name only when both halves
  // agree.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t item = 0;  // 1 + the item; 0 when free
  };
  // Two thirds full at most: a look-up seldom looks at more than three slots.
  static std::size_t slotsFor(std::size_t count) { return count + count / 2 + 1; }
  // The slot that holds the first item of that name, or the free one where
  // it would go; `scratch` is room for decoding, `probes` counts the slots
  // looked at.
  template <class NameOf>
  std::size_t slotOf(std::wstring_view name, std::uint64_t hash, NameOf& nameOf, std::wstring& scratch,
                     std::size_t& probes) const;
  // Makes the table under `key`; false, with the table unfinished, once it
  // has taken more than `probeBound` probes.
  template <class NameOf>
  bool index(std::span<const std::uint32_t> items, NameOf& nameOf, std::vector<bool>* first, const FoldHashKey& key,
             std::size_t probeBound);

  std::vector<Slot> table_;
  FoldHashKey key_;
};

template <class NameOf>
std::size_t NameIndex::slotOf(std::wstring_view name, std::uint64_t hash, NameOf& nameOf, std::wstring& scratch,
                              std::size_t& probes) const {
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  std::size_t slot = (hash & 0xFFFFFFFFu) * table_.size() >> 32;
  for (;; slot = slot + 1 == table_.size() ? 0 : slot + 1) {
    ++probes;
    const Slot& at = table_[slot];
    if (!at.item) return slot;
    if (at.hash != check) continue;
    nameOf(at.item - 1, scratch);
    if (equalsNoCase(scratch, name)) return slot;
  }
}

template <class NameOf>
bool NameIndex::index(std::span<const std::uint32_t> items, NameOf& nameOf, std::vector<bool>* first,
                      const FoldHashKey& key, std::size_t probeBound) {
  key_ = key;
  table_.assign(slotsFor(items.size()), {});
  if (first) first->assign(items.size(), false);
  std::wstring name, scratch;
  std::size_t probes = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    nameOf(items[i], name);
    const std::uint64_t hash = foldedHash(name, key_);
    if (auto& slot = table_[slotOf(name, hash, nameOf, scratch, probes)]; !slot.item) {
      slot = {static_cast<std::uint32_t>(hash >> 32), items[i] + 1};
      if (first) (*first)[i] = true;
    }
    if (probes > probeBound) return false;
  }
  return true;
}

template <class NameOf>
void NameIndex::build(std::span<const std::uint32_t> items, NameOf nameOf, std::vector<bool>* first) {
  // No file can choose names that a key it cannot know sends to few slots,
  // so a table that takes too many probes was an accident of its key, and a
  // new key is all but certain to mend it. A table of random hashes two
  // thirds full takes about two probes an item; the bound is far above what
  // one ever takes.
  const std::size_t bound = 8 * items.size() + 1024;
  if (index(items, nameOf, first, FoldHashKey::ofProcess(), bound) ||
      index(items, nameOf, first, FoldHashKey::random(), bound))
    return;
  index(items, nameOf, first, FoldHashKey::random(), SIZE_MAX);  // a third such accident: made whatever it takes
}

template <class NameOf>
std::optional<std::uint32_t> NameIndex::find(std::wstring_view name, NameOf nameOf) const {
  if (table_.empty()) return std::nullopt;
  std::wstring scratch;
  std::size_t probes = 0;
  const Slot& slot = table_[slotOf(name, foldedHash(name, key_), nameOf, scratch, probes)];
  return slot.item ? std::optional(slot.item - 1) : std::nullopt;
}

}  // namespace platform::detail
