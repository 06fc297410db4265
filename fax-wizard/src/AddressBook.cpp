/*
 * Holds the address book of contacts and groups in memory, converts it to and from its byte
 * layout, and reads and writes that layout to the file along with a trailer. A record's index
 * equals its position. A group's members are contact positions, and RebuildMemberships fills a
 * contact's members with the positions of the groups holding it. For this reason DeleteRecord
 * renumbers every list, and LoadFromBuffer refuses records whose index differs from their position
 * or whose members fall outside the book. AddressBookFile::Load fills the book and keeps the
 * trailer, and Save writes the book back with that trailer unless the load found the file damaged.
 */
#include "AddressBook.h"

#include <platform/ext.h>
#include <win/fileio.h>
#include <win/files.h>

#include <algorithm>
#include <cstring>

namespace {

// Code-unit comparison of two fields over at most `limit` units, stopping at
// the terminator, case-sensitive.
bool SameText(std::span<const char16_t> a, std::span<const char16_t> b, size_t limit) {
  // Fields of different sizes are compared only over the shorter one. "Ann\0x" and "Ann\0y" match,
  // because the comparison stops at the shared terminator.
  for (size_t i = 0; i < limit && i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

// The file's record layout: the texts in file order with their sizes.
template <typename Record, typename Visit>
void ForEachTextField(Record& r, Visit&& visit) {
  // The reader and the writer both go through this one order, so changing it changes the file
  // layout for both at once.
  visit(std::span(r.name));
  visit(std::span(r.fax));
  visit(std::span(r.company));
  visit(std::span(r.department));
  visit(std::span(r.telephone));
  visit(std::span(r.nameReading));
  visit(std::span(r.companyReading));
}

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // Callers check Has before the unchecked reads below. As long as they do, pos_ never passes the
  // end and the subtraction cannot wrap.
  bool Has(size_t count) const { return bytes_.size() - pos_ >= count; }
  uint8_t U8() { return bytes_[pos_++]; }
  uint16_t U16() {
    const uint16_t v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t v = 0;
    // Builds from the highest byte down, so the first byte read is the lowest: 01 00 00 00 gives
    // 1.
    for (int i = 3; i >= 0; --i) v = v << 8 | bytes_[pos_ + static_cast<size_t>(i)];
    pos_ += 4;
    return v;
  }
  // A UTF-16 field; false when it holds no terminator or a control character
  // before it (ESC separates a recipient's texts, and line breaks would break
  // the recipients tree and the ticket).
  bool Text(std::span<char16_t> field) {
    // Every unit of the field is read, even after the terminator, so the reader always moves the
    // field's full width.
    bool terminated = false, sound = true;
    for (char16_t& unit : field) {
      unit = U16();
      // Only units before the first 0 are checked, so {'A', 0x1B, 0} fails and {'A', 0, 0x1B}
      // passes.
      sound = sound && (terminated || unit == 0 || unit >= 0x20);
      terminated = terminated || unit == 0;
    }
    return terminated && sound;
  }
  size_t pos() const { return pos_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// Stops at the first 0, or takes the whole field when it has no 0.
std::wstring FieldText(std::span<const char16_t> field) {
  std::wstring text;
  for (char16_t unit : field) {
    if (unit == 0) break;
    text.push_back(static_cast<wchar_t>(unit));
  }
  return text;
}

bool SetFieldText(std::span<char16_t> field, const std::wstring& text) {
  // One unit must be left for the terminator, so a 32-unit field takes at most 31 characters.
  if (text.size() >= field.size()) return false;
  // Zeroing the rest keeps an older, longer text from surviving past the new terminator and being
  // saved.
  std::ranges::fill(field, char16_t{0});
  std::ranges::transform(text, field.begin(), [](wchar_t c) { return static_cast<char16_t>(c); });
  return true;
}

// Matching ignores the type and the reading fields. The hit's stored index is returned, which
// equals its position.
int CZKAAddressBookDB::FindRecord(const tagAddressRecord& r) const {
  for (const tagAddressRecord& e : records_) {
    if (SameText(e.name, r.name, 32) && SameText(e.fax, r.fax, 40) && SameText(e.company, r.company, 64) &&
        SameText(e.department, r.department, 64) && SameText(e.telephone, r.telephone, 40))
      return e.index;
  }
  return -1;
}

int CZKAAddressBookDB::FindContactByName(const tagAddressRecord& r, bool excludeSelf) const {
  for (const tagAddressRecord& e : records_) {
    // With excludeSelf set, a contact's own entry is skipped, so a match means another contact
    // already holds the name.
    if (e.type != kContact || (excludeSelf && e.index == r.index)) continue;
    if (SameText(e.name, r.name, 32)) return e.index;
  }
  return -1;
}

int CZKAAddressBookDB::FindGroupByName(const tagAddressRecord& r) const {
  for (const tagAddressRecord& e : records_) {
    if (e.type == kGroup && e.index != r.index && SameText(e.name, r.name, 32)) return e.index;
  }
  return -1;
}

int CZKAAddressBookDB::AddRecord(tagAddressRecord record) {
  if (IsFull()) return kFull;
  record.index = static_cast<int32_t>(records_.size());
  records_.push_back(std::move(record));
  // Returns the new count, one past the new record's index: the first record gets index 0 and
  // returns 1.
  return static_cast<int>(records_.size());
}

bool CZKAAddressBookDB::UpdateRecord(const tagAddressRecord& record) {
  // The record's own index says which entry it replaces, and the whole entry is overwritten,
  // members included.
  if (record.index < 0 || static_cast<uint32_t>(record.index) >= GetCount()) return false;
  records_[static_cast<size_t>(record.index)] = record;
  return true;
}

bool CZKAAddressBookDB::DeleteRecord(uint32_t position) {
  if (position >= GetCount()) return false;
  std::vector<bool> removed(records_.size(), false);
  removed[position] = true;
  // A group that loses its last member goes with the entry.
  for (tagAddressRecord& e : records_) {
    auto& list = e.members;
    // position is erased from every list, both from groups, where it is a contact, and from
    // contacts, where it names a group. For example, deleting contact 0 when group 2 holds only
    // {0} empties that group, so the group is removed as well.
    if (std::erase(list, static_cast<uint16_t>(position)) > 0 && list.empty() && e.type == kGroup)
      removed[static_cast<size_t>(e.index)] = true;
  }
  // Kept records are renumbered in order. Deleting record 1 of five gives {0, -1, 1, 2, 3}.
  std::vector<int32_t> newIndex(records_.size(), -1);
  std::vector<tagAddressRecord> kept;
  for (size_t i = 0; i < records_.size(); ++i) {
    if (removed[i]) continue;
    newIndex[i] = static_cast<int32_t>(kept.size());
    kept.push_back(std::move(records_[i]));
  }
  for (tagAddressRecord& e : kept) {
    e.index = newIndex[static_cast<size_t>(e.index)];
    // Entries that name a removed record, including a group dropped above, leave the list before
    // the rest are renumbered.
    std::erase_if(e.members, [&](uint16_t m) { return m >= newIndex.size() || newIndex[m] < 0; });
    for (uint16_t& m : e.members) m = static_cast<uint16_t>(newIndex[m]);
  }
  records_ = std::move(kept);
  return true;
}

bool CZKAAddressBookDB::GetRecord(uint32_t position, tagAddressRecord& record) const {
  if (position >= GetCount()) return false;
  record = records_[position];
  return true;
}

const tagAddressRecord* CZKAAddressBookDB::Record(uint32_t position) const {
  return position < GetCount() ? &records_[position] : nullptr;
}

tagAddressRecord* CZKAAddressBookDB::Record(uint32_t position) {
  return position < GetCount() ? &records_[position] : nullptr;
}

// The book is emptied first, so a rejected buffer leaves it empty. On success the returned count
// of bytes the records took marks where the trailer starts.
std::optional<size_t> CZKAAddressBookDB::LoadFromBuffer(std::span<const uint8_t> bytes) {
  records_.clear();
  Reader in(bytes);
  if (!in.Has(4)) return std::nullopt;
  const uint32_t count = in.U32();
  // A count above capacity is refused before reserve allocates for it.
  if (count > kCapacity) return std::nullopt;
  std::vector<tagAddressRecord> loaded;
  loaded.reserve(count);
  for (uint32_t p = 0; p < count; ++p) {
    // Has covers the fixed part of a record, so the unchecked reads up to the member count stay
    // inside the buffer. The members get their own check below.
    if (!in.Has(kRecordBytes)) return std::nullopt;
    tagAddressRecord r;
    r.type = in.U8();
    bool terminated = true;
    // Every field is read even after one fails, which keeps the reader in step; the combined
    // result is kept in terminated.
    ForEachTextField(r, [&](std::span<char16_t> field) { terminated = in.Text(field) && terminated; });
    const uint16_t memberCount = in.U16();
    r.index = static_cast<int32_t>(in.U32());
    r.inRecipients = in.U8();
    if ((r.type != kContact && r.type != kGroup) || !terminated || r.index != static_cast<int32_t>(p) ||
        !in.Has(2u * memberCount))
      return std::nullopt;
    r.members.resize(memberCount);
    for (uint16_t& m : r.members) {
      m = in.U16();
      // Member numbers are checked against the record count here, because the later records they
      // may name do not exist yet.
      if (m >= count) return std::nullopt;
    }
    loaded.push_back(std::move(r));
  }
  // A group's members are contacts: a group listed in a group would be sent
  // to as a recipient without a number.
  for (const tagAddressRecord& e : loaded) {
    // This check runs after the loop because a group may name records that are loaded after it.
    if (e.type == kGroup && std::ranges::any_of(e.members, [&](uint16_t m) { return loaded[m].type != kContact; }))
      return std::nullopt;
  }
  records_ = std::move(loaded);
  return in.pos();
}

std::vector<uint8_t> CZKAAddressBookDB::SaveToBuffer() const {
  std::vector<uint8_t> out;
  // Fields are written at full width, including the terminator and every unit after it, so each
  // record has the fixed layout LoadFromBuffer reads.
  PutU32(out, GetCount());
  for (const tagAddressRecord& r : records_) {
    out.push_back(r.type);
    ForEachTextField(r, [&](std::span<const char16_t> field) {
      for (char16_t unit : field) PutU16(out, unit);
    });
    PutU16(out, static_cast<uint16_t>(r.members.size()));
    PutU32(out, static_cast<uint32_t>(r.index));
    out.push_back(r.inRecipients);
    for (uint16_t m : r.members) PutU16(out, m);
  }
  return out;
}

void CZKAAddressBookDB::RebuildMemberships() {
  for (tagAddressRecord& e : records_) {
    // Contacts' lists are derived here from the groups. For example, group 5 with members {1, 3}
    // puts 5 into the lists of contacts 1 and 3.
    if (e.type == kContact) e.members.clear();
  }
  for (const tagAddressRecord& group : records_) {
    if (group.type != kGroup) continue;
    for (uint16_t m : group.members) {
      if (m < records_.size() && records_[m].type == kContact)
        records_[m].members.push_back(static_cast<uint16_t>(group.index));
    }
  }
}

bool CZKAAddressBookDB::ListSoleGroups(uint32_t position, std::wstring& text) const {
  if (position >= GetCount()) return false;
  int listed = 0;
  for (const tagAddressRecord& e : records_) {
    // Only groups whose sole member is this entry are counted; these are the groups DeleteRecord
    // would drop along with it.
    if (e.type != kGroup || e.members.size() != 1 || e.members[0] != position) continue;
    // The eleventh such group is replaced by "..." and the rest are skipped. text is only appended
    // to and never cleared here.
    if (listed++ == 10) {
      text += L"...\n";
      break;
    }
    text += L"[" + FieldText(e.name) + L"]\n";
  }
  return true;
}

void CZKAAddressBookDB::ClearRecipientMarks() {
  for (tagAddressRecord& e : records_) e.inRecipients = 0;
}

namespace {

constexpr size_t kTrailerBytes = 766 + 4;
// Far above any book (1,000 records with full member lists) and below
// anything that could exhaust memory.
constexpr uint32_t kLargestBook = 4 + 1000 * (708 + 2 * 1000) + kTrailerBytes;

struct FileHandle {
  HANDLE h;
  // Every return from Load closes the file through this destructor.
  ~FileHandle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// ERROR_SUCCESS, the read's error, or ERROR_INVALID_DATA when the file ends first.
DWORD ReadExactly(HANDLE file, void* buffer, DWORD size) {
  DWORD read = 0;
  if (!ReadFile(file, buffer, size, &read, nullptr)) return GetLastError();
  // A short read is reported as ERROR_INVALID_DATA, so callers only need to test for nonzero.
  return read == size ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

}  // namespace

AddressBookFile::State AddressBookFile::Load(CZKAAddressBookDB& book) {
  // The book and trailer are emptied first, so every outcome other than Loaded leaves them empty.
  book.LoadFromBuffer({});
  trailer_ = {};
  error_ = ERROR_SUCCESS;
  const auto damaged = [&](DWORD error) {
    book.LoadFromBuffer({});
    error_ = error;
    return state_ = State::Damaged;
  };
  FileHandle file{CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Open errors that isReadFailure accepts mark the file damaged; any other error counts as no
    // file.
    if (platform::ext::isReadFailure(error)) return damaged(error);
    return state_ = State::Missing;
  }
  const DWORD fileSize = GetFileSize(file.h, nullptr);
  if (fileSize == INVALID_FILE_SIZE) return damaged(GetLastError());
  uint8_t head[4];
  if (const DWORD error = ReadExactly(file.h, head, 4)) return damaged(error);
  // The first four bytes are the little-endian length of the rest of the file.
  const uint32_t length = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
  // L is checked against the file before anything is allocated.
  if (length == 0 || length > kLargestBook || length > fileSize - 4) return damaged(ERROR_INVALID_DATA);
  std::vector<uint8_t> bytes(length);
  if (const DWORD error = ReadExactly(file.h, bytes.data(), length)) return damaged(error);
  const auto used = book.LoadFromBuffer(bytes);
  // The page value may hold only its three low bytes.
  if (!used || length - *used < kTrailerBytes - 1) return damaged(ERROR_INVALID_DATA);
  std::memcpy(trailer_.pageState.data(), bytes.data() + *used, trailer_.pageState.size());
  uint32_t value = 0;
  const size_t valueAt = *used + trailer_.pageState.size();
  // A byte past the end of the book is not read and stays 0 in the value.
  for (size_t i = 0; i < 4 && valueAt + i < length; ++i) value |= static_cast<uint32_t>(bytes[valueAt + i]) << (8 * i);
  // The four bytes are taken as a signed value.
  trailer_.pageValue = static_cast<int32_t>(value);
  state_ = State::Loaded;
  return state_;
}

bool AddressBookFile::Save(const CZKAAddressBookDB& book) const {
  // A damaged file is left as it is rather than being overwritten with the empty book that Load
  // left.
  if (state_ == State::Damaged) return false;
  const std::vector<uint8_t> records = book.SaveToBuffer();
  std::vector<uint8_t> bytes;
  bytes.reserve(4 + records.size() + kTrailerBytes);
  // The length counts the records and the trailer but not itself, and Load reads it back as the
  // size of the rest.
  PutU32(bytes, static_cast<uint32_t>(records.size() + kTrailerBytes));
  bytes.insert(bytes.end(), records.begin(), records.end());
  bytes.insert(bytes.end(), trailer_.pageState.begin(), trailer_.pageState.end());
  PutU32(bytes, static_cast<uint32_t>(trailer_.pageValue));

  return platform::ext::replaceFileContent(path_,
                                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
