// The fax address book: up to 1,000 contacts and groups, in memory and in the
// binary file that the fax driver's own address-book tools share.
//
// An entry's position is its identity everywhere: the recipient list, the
// list view and the recipients tree carry it, and a group's members (and each
// contact's back-references to its groups) are positions too.
#pragma once

#include <win/base.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One entry. The texts are UTF-16 fields as in the file, each zero-terminated.
struct tagAddressRecord {
  uint8_t type = 0;  // 0 contact, 1 group
  uint8_t inRecipients = 0;
  std::array<char16_t, 34> name{};
  std::array<char16_t, 66> company{};
  std::array<char16_t, 42> fax{};
  std::array<char16_t, 66> department{};
  std::array<char16_t, 42> telephone{};
  std::array<char16_t, 34> nameReading{};
  std::array<char16_t, 66> companyReading{};
  int32_t index = -1;
  // A group's member contacts; a contact's groups.
  std::vector<uint16_t> members;
};

constexpr uint8_t kContact = 0;
constexpr uint8_t kGroup = 1;

// A field's text, and a text stored into a field (false, field untouched,
// when it does not fit: a value is refused rather than cut).
std::wstring FieldText(std::span<const char16_t> field);
bool SetFieldText(std::span<char16_t> field, const std::wstring& text);

class CZKAAddressBookDB {
 public:
  static constexpr uint32_t kCapacity = 1000;
  static constexpr int kFull = 1004;  // AddRecord's answer on a full book
  static constexpr size_t kRecordBytes = 708;

  CZKAAddressBookDB() = default;

  // Position of the first entry (of either type) whose name, fax, company,
  // department and telephone all equal the record's; -1 when none.
  int FindRecord(const tagAddressRecord& record) const;
  // Position of the first contact with the record's name, skipping the
  // record's own position when excludeSelf; -1 when none.
  int FindContactByName(const tagAddressRecord& record, bool excludeSelf) const;
  // Position of the first other group with the record's name; -1 when none.
  int FindGroupByName(const tagAddressRecord& record) const;
  // Appends the entry (its index set to its position): the new count, or
  // kFull when the book holds kCapacity entries.
  int AddRecord(tagAddressRecord record);
  bool UpdateRecord(const tagAddressRecord& record);
  // Deletes the entry and every group left without members, then renumbers
  // every list so that each index names the same entry as before.
  bool DeleteRecord(uint32_t position);
  bool GetRecord(uint32_t position, tagAddressRecord& record) const;
  const tagAddressRecord* Record(uint32_t position) const;
  tagAddressRecord* Record(uint32_t position);
  uint32_t GetCapacity() const { return kCapacity; }
  uint32_t GetCount() const { return static_cast<uint32_t>(records_.size()); }
  bool IsFull() const { return GetCount() >= kCapacity; }

  // The entries from the file's bytes after L (N, then the records with their
  // member lists); the bytes used, or nothing (book left empty) when the
  // bytes do not hold a sound book: more than 1,000 entries, a record or list
  // past the end, an entry of a type other than contact or group, an entry's
  // index other than its position, a text without its terminator or with a
  // control character, a member index past the book, a group listing a group.
  std::optional<size_t> LoadFromBuffer(std::span<const uint8_t> bytes);
  // N and the records with their lists, as LoadFromBuffer reads them.
  std::vector<uint8_t> SaveToBuffer() const;

  // Rebuilds every contact's list of groups from the groups' member lists.
  void RebuildMemberships();
  // "[name]\n" for each group whose only member is the entry (at most ten,
  // then "...\n"); false for a position past the book.
  bool ListSoleGroups(uint32_t position, std::wstring& text) const;
  // Clears every group's inRecipients mark.
  void ClearRecipientMarks();

 private:
  std::vector<tagAddressRecord> records_;
};

// The file's trailer: opaque bytes of the address-book page, kept unchanged.
struct AddressBookTrailer {
  std::array<uint8_t, 766> pageState{};
  int32_t pageValue = 0;
};

// The address-book file of one dialog and the trailer it carries.
class AddressBookFile {
 public:
  enum class State {
    Loaded,
    Missing,  // no file yet: an empty book, which a save creates
    Damaged,  // unreadable or unsound: an empty book, and the file is never overwritten
  };

  explicit AddressBookFile(std::wstring path) : path_(std::move(path)) {}

  // Reads the book and the trailer; anything but a sound file leaves the book empty.
  State Load(CZKAAddressBookDB& book);
  // Writes the whole file to a new file beside it, then puts that in the old
  // one's place, so that a failed write leaves the old file whole. Refused
  // (false) after a load that found the file damaged.
  bool Save(const CZKAAddressBookDB& book) const;

  State state() const { return state_; }
  // Why a Damaged book could not be read: the error of the failed open or
  // read, or ERROR_INVALID_DATA for a file that is not a sound book.
  DWORD error() const { return error_; }
  const AddressBookTrailer& trailer() const { return trailer_; }

 private:
  std::wstring path_;
  State state_ = State::Missing;
  DWORD error_ = ERROR_SUCCESS;
  AddressBookTrailer trailer_;
};
