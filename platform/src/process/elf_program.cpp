#include "elf_program.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::process {
namespace {

// The entries of a dynamic segment read to find its flags: a program's holds
// a few dozen; a longer one is read no further.
constexpr std::size_t kDynamicEntriesRead = 512;

template <class Elf>
bool readAt(int file, std::uint64_t offset, Elf* into, std::size_t count) {
  const std::size_t bytes = count * sizeof(Elf);
  return ::pread(file, into, bytes, static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes);
}

// Whether the dynamic segment marks a position-independent program (the
// linker's DF_1_PIE), as a static-PIE program has it without an interpreter.
template <class Segment, class Dynamic>
bool marksProgram(int file, const Segment& dynamic) {
  std::vector<Dynamic> entries(std::min<std::uint64_t>(dynamic.p_filesz / sizeof(Dynamic), kDynamicEntriesRead));
  if (!readAt(file, dynamic.p_offset, entries.data(), entries.size())) return false;
  for (const Dynamic& entry : entries) {
    if (entry.d_tag == DT_NULL) return false;
    if (entry.d_tag == DT_FLAGS_1) return (entry.d_un.d_val & DF_1_PIE) != 0;
  }
  return false;
}

// A program of one ELF class: its program headers, and the parts of the file
// that they load, lie within its `size` bytes; and it is an executable, or a
// position-independent one (ET_DYN as a shared library is too) that asks for
// an interpreter or is marked as a program. A shared library has neither:
// nothing would relocate it, and it would crash at its first instruction.
template <class Header, class Segment, class Dynamic>
bool isWholeProgram(int file, std::uint64_t size) {
  Header header{};
  if (!readAt(file, 0, &header, 1) || header.e_phentsize != sizeof(Segment) || header.e_phnum == 0 ||
      header.e_phoff > size || std::uint64_t{header.e_phnum} * sizeof(Segment) > size - header.e_phoff)
    return false;
  std::vector<Segment> segments(header.e_phnum);
  if (!readAt(file, header.e_phoff, segments.data(), segments.size())) return false;
  const bool loadsWithin = std::ranges::all_of(segments, [&](const Segment& segment) {
    return (segment.p_type != PT_LOAD && segment.p_type != PT_INTERP) ||
           (segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset);
  });
  if (!loadsWithin) return false;
  if (header.e_type == ET_EXEC) return true;
  if (header.e_type != ET_DYN) return false;  // an object file or a core dump
  const auto segmentOf = [&](std::uint32_t type) {
    return std::ranges::find_if(segments, [&](const Segment& segment) { return segment.p_type == type; });
  };
  if (segmentOf(PT_INTERP) != segments.end()) return true;
  const auto dynamic = segmentOf(PT_DYNAMIC);
  return dynamic != segments.end() && marksProgram<Segment, Dynamic>(file, *dynamic);
}

}  // namespace

bool isElfProgram(int file) {
  struct stat st {};
  unsigned char ident[EI_NIDENT] = {};
  if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode) || !readAt(file, 0, ident, sizeof ident) ||
      std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  return ident[EI_CLASS] == ELFCLASS64   ? isWholeProgram<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(file, size)
         : ident[EI_CLASS] == ELFCLASS32 ? isWholeProgram<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(file, size)
                                         : false;
}

}  // namespace platform::process
