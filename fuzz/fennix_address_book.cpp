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
  // Deleting renumbers every list: what is left is still a sound book.
  while (book.GetCount() > 0) {
    if (!book.DeleteRecord(book.GetCount() / 2)) __builtin_trap();
    const std::vector<uint8_t> bytes = book.SaveToBuffer();
    CZKAAddressBookDB check;
    if (check.LoadFromBuffer(bytes) != bytes.size()) __builtin_trap();
  }
  return 0;
}
