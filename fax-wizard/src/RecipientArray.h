// The recipients of one fax job (at most 100), and the fax-number rules of
// the number edits.
//
// An entry is known by its key: a contact's address-book position (0-999), or
// 1000 and up for a number typed in, so that a contact reached twice (on its
// own and through a group) stays one entry with a reference count.
#pragma once

#include "AddressBook.h"

#include <array>
#include <string>
#include <vector>

class CRecipientArray {
 public:
  static constexpr int kMaxEntries = 100;
  static constexpr int kFirstTypedKey = 1000;

  // Forgets keys, counts and the typed-number count; the texts stay.
  void Reset();
  const std::wstring& GetAt(int position) const { return texts_.at(static_cast<size_t>(position)); }
  int Add(const std::wstring& text);
  void CopyFrom(const CRecipientArray& other);
  // The other list gets this one's entries, each with a count of 1.
  void CopyTo(CRecipientArray& other) const;
  int FindKey(int key) const;
  // Adds the record under its index as key; an entry with that key only gains
  // a count. A typed number advances the typed-number count.
  void AddEntry(const tagAddressRecord& record, bool typed);
  // Lowers the key's count, removing the entry at 0; an unknown key is ignored.
  void ReleaseKey(int key);
  // `part`: 0 the name, 1 the company, 2 the fax number; anything else gives "".
  std::wstring GetPart(int position, int part) const;
  void RemoveAll() { texts_.clear(); }
  int GetCount() const { return m_nEntryCount; }
  int NextTypedKey() const { return kFirstTypedKey + m_nTypedCount; }
  int RefCount(int position) const { return m_aRefCount.at(static_cast<size_t>(position)); }
  int Key(int position) const { return m_aKey.at(static_cast<size_t>(position)); }

 private:
  std::vector<std::wstring> texts_;
  std::array<int, kMaxEntries> m_aKey{};
  std::array<int, kMaxEntries> m_aRefCount{};
  int m_nEntryCount = 0;
  int m_nTypedCount = 0;
};

// The characters of a fax number: digits, '#', '*', P in either case, space, '-'.
bool IsFaxNumberText(const std::wstring& text);
// The keystroke filter of a number edit: the character to let through (a 'p'
// becomes 'P'), or 0 to swallow it.
wchar_t FilterNumberKey(wchar_t ch);
bool IsValidFaxNumber(const tagAddressRecord& record);
bool IsValidTelephone(const tagAddressRecord& record);
// A group's members a fax can go to: contacts with a valid fax number.
std::vector<uint16_t> SendableMembers(const CZKAAddressBookDB& book, const tagAddressRecord& group);
// Leading and trailing spaces and tabs removed.
std::wstring TrimBlanks(const std::wstring& text);
