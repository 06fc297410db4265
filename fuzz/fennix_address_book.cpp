// Fennix's address-book file, which the fax driver's own tools also write:
// loaded as the wizard loads it; a sound book saves to bytes that load to the
// same book, and its groups and memberships can be worked on.
#include "fuzz_support.h"

#include <AddressBook.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring path = platform::windowsPath(fuzz::WriteInput("address.dat", data, size));
  CZKAAddressBookDB book;
  AddressBookFile file(path);
  if (file.Load(book) != AddressBookFile::State::Loaded) {
    if (book.GetCount() != 0) __builtin_trap();  // anything unsound leaves the book empty
    return 0;
  }
  const std::vector<uint8_t> saved = book.SaveToBuffer();
  CZKAAddressBookDB again;
  if (again.LoadFromBuffer(saved) != saved.size() || again.SaveToBuffer() != saved) __builtin_trap();

  book.RebuildMemberships();
  std::wstring text;
  for (uint32_t i = 0; i < book.GetCount(); ++i) book.ListSoleGroups(i, text);
  // Deleting renumbers every list: what is left is still a sound book. At
  // most 64 deletions (each moves the whole book), the first 4 checked one
  // by one and the last one too: a book of 1,000 entries stays well inside
  // the time bound.
  const auto sound = [](const CZKAAddressBookDB& left) {
    const std::vector<uint8_t> bytes = left.SaveToBuffer();
    CZKAAddressBookDB check;
    return check.LoadFromBuffer(bytes) == bytes.size();
  };
  for (int deleted = 1; book.GetCount() > 0 && deleted <= 64; ++deleted) {
    if (!book.DeleteRecord(book.GetCount() / 2)) __builtin_trap();
    if ((deleted <= 4 || deleted == 64 || book.GetCount() == 0) && !sound(book)) __builtin_trap();
  }
  return 0;
}
