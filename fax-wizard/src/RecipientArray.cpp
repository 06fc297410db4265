/*
 * Keeps the recipient list in parallel storage: a vector of entry texts beside fixed arrays of
 * keys and reference counts, with m_nEntryCount the number of array slots in use. AddEntry and
 * ReleaseKey keep the three in step, matching by key through FindKey, while Add and RemoveAll
 * touch only the texts and Reset only the arrays and counts. The free functions check fax-number
 * text, filter number keys and pick a group's sendable members.
 */
#include "RecipientArray.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr wchar_t kSeparator = 0x1B;  // ESC between name, company and fax number
constexpr std::wstring_view kFaxCharacters = L"0123456789#*pP -";
}  // namespace

void CRecipientArray::Reset() {
  m_aKey.fill(0);
  m_aRefCount.fill(0);
  m_nEntryCount = 0;
  m_nTypedCount = 0;
}

int CRecipientArray::Add(const std::wstring& text) {
  texts_.push_back(text);
  return static_cast<int>(texts_.size()) - 1;
}

// The other list's texts are appended after any texts this one still holds, since Reset leaves the
// texts alone.
void CRecipientArray::CopyFrom(const CRecipientArray& other) {
  Reset();
  m_nEntryCount = other.m_nEntryCount;
  m_aKey = other.m_aKey;
  m_aRefCount = other.m_aRefCount;
  m_nTypedCount = other.m_nTypedCount;
  texts_.insert(texts_.end(), other.texts_.begin(), other.texts_.end());
}

void CRecipientArray::CopyTo(CRecipientArray& other) const {
  other.RemoveAll();
  other.Reset();
  other.m_nEntryCount = m_nEntryCount;
  other.m_aKey = m_aKey;
  other.m_nTypedCount = m_nTypedCount;
  std::fill_n(other.m_aRefCount.begin(), m_nEntryCount, 1);
  other.texts_ = texts_;
}

// Searches only the slots in use, so the zero keys of free slots never match; returns -1 when the
// key is absent.
int CRecipientArray::FindKey(int key) const {
  for (int i = 0; i < m_nEntryCount; ++i) {
    if (m_aKey[static_cast<size_t>(i)] == key) return i;
  }
  return -1;
}

// Example: contact 5 added on its own makes a new entry with count 1; the same contact reached
// again through a group finds key 5, and its count goes to 2.
void CRecipientArray::AddEntry(const tagAddressRecord& record, bool typed) {
  const int found = FindKey(record.index);
  if (found >= 0) {
    ++m_aRefCount[static_cast<size_t>(found)];
    return;
  }
  // The callers check the room first; a full list never overflows.
  if (m_nEntryCount >= kMaxEntries) throw std::length_error("recipient list full");
  Add(FieldText(record.name) + kSeparator + FieldText(record.company) + kSeparator + FieldText(record.fax));
  m_aKey[static_cast<size_t>(m_nEntryCount)] = record.index;
  m_aRefCount[static_cast<size_t>(m_nEntryCount)] = 1;
  ++m_nEntryCount;
  if (typed) ++m_nTypedCount;
}

void CRecipientArray::ReleaseKey(int key) {
  const int found = FindKey(key);
  if (found < 0) return;
  const auto at = static_cast<size_t>(found);
  if (--m_aRefCount[at] > 0) return;
  texts_.erase(texts_.begin() + found);
  // Example: keys [5, 1000, 7], releasing 1000 at count 1, become [5, 7], and the freed slot at
  // the old end is zeroed.
  std::shift_left(m_aKey.begin() + found, m_aKey.begin() + m_nEntryCount, 1);
  std::shift_left(m_aRefCount.begin() + found, m_aRefCount.begin() + m_nEntryCount, 1);
  --m_nEntryCount;
  m_aKey[static_cast<size_t>(m_nEntryCount)] = 0;
  m_aRefCount[static_cast<size_t>(m_nEntryCount)] = 0;
}

// Example: "Ann", ESC, "ACME", ESC, "123" gives first 3 and second 8, so part 1 is substr(4, 4),
// "ACME", and part 2 is "123"; without separators, part 0 is the whole text.
std::wstring CRecipientArray::GetPart(int position, int part) const {
  const std::wstring& text = GetAt(position);
  const size_t first = text.find(kSeparator);
  const size_t second = first == std::wstring::npos ? std::wstring::npos : text.find(kSeparator, first + 1);
  switch (part) {
    case 0:
      return text.substr(0, first);
    case 1:
      return first == std::wstring::npos ? L"" : text.substr(first + 1, second - first - 1);
    case 2:
      return second == std::wstring::npos ? L"" : text.substr(second + 1);
    default:
      return L"";
  }
}

bool IsFaxNumberText(const std::wstring& text) {
  // An empty text passes, so a caller that needs a number checks for emptiness itself, as
  // IsValidFaxNumber does.
  return std::ranges::all_of(text, [](wchar_t c) { return kFaxCharacters.find(c) != std::wstring_view::npos; });
}

wchar_t FilterNumberKey(wchar_t ch) {
  // Backspace passes so that the number can still be edited.
  if (ch == L'p') return L'P';
  if ((ch >= L'0' && ch <= L'9') || ch == L'\b' || ch == L' ' || ch == L'#' || ch == L'*' || ch == L'-' || ch == L'P')
    return ch;
  return 0;
}

bool IsValidFaxNumber(const tagAddressRecord& record) {
  const std::wstring fax = FieldText(record.fax);
  return !fax.empty() && IsFaxNumberText(fax);
}

std::vector<uint16_t> SendableMembers(const CZKAAddressBookDB& book, const tagAddressRecord& group) {
  std::vector<uint16_t> sendable;
  for (uint16_t member : group.members) {
    const tagAddressRecord* contact = book.Record(member);
    // A member that resolves to no record, is not a contact, or lacks a valid fax number is
    // skipped; the others keep the group's order.
    if (contact && contact->type == kContact && IsValidFaxNumber(*contact)) sendable.push_back(member);
  }
  return sendable;
}

bool IsValidTelephone(const tagAddressRecord& record) { return IsFaxNumberText(FieldText(record.telephone)); }

std::wstring TrimBlanks(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return L"";
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}
