/*
 * Checks the library as a whole: its ELF file defines no exported symbols, it holds exactly the
 * listed resource numbers, and every resource but the manifest is in Dutch only. Absent resources
 * are refused with the matching error codes. Loading and freeing follow the reference count.
 * exportedSymbols reads the dynamic symbol tables straight from the file's section table without
 * loading it.
 */
#include "pommel_library.h"

#include <elf.h>
#include <link.h>
#include <platform/loader.h>

#include <fstream>
#include <string>

namespace pommel_test {
namespace {

// The shared object's own defined dynamic symbols, read from its file.
std::vector<std::string> exportedSymbols(const std::filesystem::path& file) {
  // Reads the whole file into memory. A missing or short file yields the "<not an ELF file>"
  // marker, which fails the emptiness check and is printed as its message.
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return {"<not an ELF file>"};
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  // The section table has to fit inside the file before it is copied out.
  if (header.e_shoff + sections.size() * sizeof(Elf64_Shdr) > bytes.size()) return {"<bad section table>"};
  std::memcpy(sections.data(), bytes.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& s : sections) {
    // Only dynamic symbol tables are read; sh_link names the section holding their strings, and a
    // link outside the table is skipped.
    if (s.sh_type != SHT_DYNSYM || s.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[s.sh_link];
    for (size_t offset = s.sh_offset; offset + sizeof(Elf64_Sym) <= s.sh_offset + s.sh_size;
         offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, bytes.data() + offset, sizeof symbol);
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // Undefined symbols are imports and local ones are not visible, so only defined global or
      // weak symbols count as exports.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      // st_name is an offset into the string section, and the name runs to its terminating null.
      names.emplace_back(bytes.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

TEST_F(PommelLibrary, ExportsNothing) {
  const std::filesystem::path file = platform::modulePath(module);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.filename(), "libpommel.so");
  // The streamed message is evaluated only when the check fails, so front() then runs on a list
  // that is not empty.
  EXPECT_TRUE(exportedSymbols(file).empty()) << exportedSymbols(file).front();
  EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);
}

TEST_F(PommelLibrary, HoldsExactlyItsResourceNumbers) {
  EXPECT_EQ(numbersOf(RT_DIALOG),
            std::set<int>({100, 200, 300, 346, 347, 348, 400, 600, 611, 614, 617, 702, 714, 715}));
  EXPECT_EQ(numbersOf(RT_DLGINIT), std::set<int>({100}));
  // 243 is also the total of the bitmap table in pictures_test.
  EXPECT_EQ(numbersOf(RT_BITMAP).size(), 243u);
  EXPECT_EQ(numbersOf(RT_CURSOR), std::set<int>({1, 2, 3, 4}));
  EXPECT_EQ(numbersOf(RT_GROUP_CURSOR), std::set<int>({386, 388}));
  EXPECT_EQ(numbersOf(RT_VERSION), std::set<int>({1}));
  EXPECT_EQ(numbersOf(RT_MANIFEST), std::set<int>({2}));
  EXPECT_TRUE(numbersOf(RT_ICON).empty());
  EXPECT_TRUE(numbersOf(RT_GROUP_ICON).empty());
  EXPECT_TRUE(numbersOf(RT_MENU).empty());
}

TEST_F(PommelLibrary, EverythingButTheManifestIsDutchOnly) {
  struct Case {
    LPCWSTR type;
    int id;
  };
  for (const auto& [type, id] :
       {Case{RT_DIALOG, 611}, Case{RT_DLGINIT, 100}, Case{RT_BITMAP, 349}, Case{RT_GROUP_CURSOR, 386},
        Case{RT_CURSOR, 1}, Case{RT_VERSION, 1}, Case{RT_STRING, 3009 / 16 + 1}}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(resource(type, id, kDutch));
    SetLastError(0);
    EXPECT_FALSE(resource(type, id, kEnglishUs));
    // A resource that exists, but not in the language asked for, is reported with its own error
    // code.
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
  }
}

TEST_F(PommelLibrary, ManifestIsAnEmptyAssemblyInUsEnglish) {
  auto manifest = resource(RT_MANIFEST, 2, kEnglishUs);
  ASSERT_TRUE(manifest);
  const std::string text(manifest->begin(), manifest->end());
  EXPECT_NE(text.find("manifestVersion=\"1.0\""), std::string::npos) << text;
  const size_t open = text.find("<assembly");
  const size_t openEnd = text.find('>', open);
  const size_t close = text.find("</assembly>");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  // Right after the opening tag's '>', only spaces and line breaks may come before the closing
  // tag.
  EXPECT_EQ(text.find_first_not_of(" \r\n", openEnd + 1), close) << "the assembly element holds nothing";
  EXPECT_FALSE(resource(RT_MANIFEST, 2, kDutch));
}

TEST_F(PommelLibrary, AbsentNumbersAndTypesAreRefused) {
  SetLastError(0);
  // A missing number of an existing type and a missing type report different errors.
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(101), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), RT_ICON), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  // 620 lies past the last bitmap number, and bitmaps have no string names.
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(620), RT_BITMAP), nullptr);
  EXPECT_EQ(FindResourceW(module, L"POMMEL", RT_BITMAP), nullptr);
}

// Freeing the only load unloads the library, and its handle then finds neither dialogs nor
// strings. module is cleared first, and the old handle is kept in freed only to query it.
TEST_F(PommelLibrary, FreeLibraryTakesTheResourcesAway) {
  ASSERT_NE(FindResourceW(module, MAKEINTRESOURCEW(611), RT_DIALOG), nullptr);
  ASSERT_TRUE(FreeLibrary(module));
  const HMODULE freed = module;
  module = nullptr;
  EXPECT_EQ(FindResourceW(freed, MAKEINTRESOURCEW(611), RT_DIALOG), nullptr);
  wchar_t text[64] = L"x";
  EXPECT_EQ(LoadStringW(freed, 3009, text, 64), 0);
  EXPECT_EQ(GetModuleHandleW(L"Pommel.dll"), nullptr);
}

TEST_F(PommelLibrary, TwoLoadsCountAndTheSecondFreeUnloads) {
  // Loading again under another spelling of the name returns the same handle and counts a second
  // load, so one FreeLibrary leaves the first load standing.
  HMODULE again = LoadLibraryW(L"pommel.DLL");
  ASSERT_EQ(again, module);
  ASSERT_TRUE(FreeLibrary(again));
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(100), RT_DIALOG), nullptr);
}

}  // namespace
}  // namespace pommel_test
