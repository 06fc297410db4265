/*
 * Parses the library's version resource into a tree of nodes and checks its fixed version numbers,
 * its Dutch string table and its translation entry. parseNode() turns one length-prefixed block
 * into a node and recurses into the children it holds. child() finds a direct child by key. The
 * tests use these two to walk from the root through StringFileInfo and VarFileInfo.
 */
#include "pommel_library.h"

#include <map>
#include <string>

namespace pommel_test {
namespace {

// One node of a VS_VERSIONINFO block: length, value length, type, key, value
// and children, each aligned to four bytes.
struct VersionNode {
  std::wstring key;
  WORD type = 0;
  // These are the raw value bytes. For a text node they are the UTF-16 units, including the
  // terminator.
  std::vector<BYTE> value;
  std::wstring text;  // the value of a text node
  std::vector<VersionNode> children;
};

std::optional<VersionNode> parseNode(std::span<const BYTE> bytes) {
  // Rounds up to a multiple of four, so 13 becomes 16 and 16 stays 16. Offsets are counted from
  // the start of the node.
  auto align = [](size_t n) { return (n + 3) & ~size_t{3}; };
  const WORD length = word(bytes, 0), valueLength = word(bytes, 2);
  // wLength must cover the six header bytes and fit in the given bytes. A child of length 0 fails
  // here, which also keeps the child loop from repeating in place.
  if (bytes.size() < 6 || length < 6 || length > bytes.size()) return std::nullopt;
  // Anything after the node's own length, such as padding or a sibling, is cut off.
  bytes = bytes.first(length);
  VersionNode node;
  node.type = word(bytes, 4);
  size_t offset = 6;
  for (WORD c; offset + 2 <= bytes.size() && (c = word(bytes, offset)) != 0; offset += 2)
    node.key += static_cast<wchar_t>(c);
  offset = align(offset + 2);
  // For text nodes wValueLength counts 16-bit characters; for binary nodes it counts bytes.
  const size_t valueBytes = node.type == 1 ? valueLength * 2u : valueLength;
  if (offset + valueBytes > bytes.size()) return std::nullopt;
  node.value.assign(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + valueBytes));
  if (node.type == 1)
    for (size_t i = 0; i + 1 < node.value.size() / 2; ++i) node.text += static_cast<wchar_t>(word(node.value, i * 2));
  offset = align(offset + valueBytes);
  while (offset < bytes.size()) {
    auto child = parseNode(bytes.subspan(offset));
    if (!child) return std::nullopt;
    // Steps by the child's own wLength, then on to the next four-byte boundary.
    offset = align(offset + word(bytes, offset));
    node.children.push_back(std::move(*child));
  }
  return node;
}

const VersionNode* child(const VersionNode& node, std::wstring_view key) {
  for (const VersionNode& c : node.children)
    if (c.key == key) return &c;
  return nullptr;
}

class Version : public PommelLibrary {};

TEST_F(Version, FixedInfoCarriesVersion1_03_0_0) {
  auto bytes = resource(RT_VERSION, 1);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(word(*bytes, 0), bytes->size()) << "the block is the whole resource";
  auto root = parseNode(*bytes);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->key, L"VS_VERSION_INFO");
  // 52 bytes is the size of VS_FIXEDFILEINFO.
  ASSERT_EQ(root->value.size(), 52u);
  // This is the VS_FIXEDFILEINFO signature. At offsets 8 and 12 are the file version's high and
  // low halves, at 16 and 20 the product version's, and at 36 the file type, where 2 is VFT_DLL.
  EXPECT_EQ(dword(root->value, 0), 0xFEEF04BDu);
  EXPECT_EQ(dword(root->value, 8), 0x00010003u) << "file version 1.03";
  EXPECT_EQ(dword(root->value, 12), 0u) << "file version .0.0";
  EXPECT_EQ(dword(root->value, 16), 0x00010003u) << "product version 1.03";
  EXPECT_EQ(dword(root->value, 20), 0u);
  EXPECT_EQ(dword(root->value, 36), 2u) << "a library";
}

TEST_F(Version, StringsAndTranslationAreDutchUnicode) {
  auto bytes = resource(RT_VERSION, 1);
  ASSERT_TRUE(bytes);
  auto root = parseNode(*bytes);
  ASSERT_TRUE(root);
  const VersionNode* fileInfo = child(*root, L"StringFileInfo");
  ASSERT_NE(fileInfo, nullptr);
  // The key is the language 0413 (1043, Dutch) followed by code page 04b0 (1200, UTF-16), both in
  // hex.
  const VersionNode* table = child(*fileInfo, L"041304b0");
  ASSERT_NE(table, nullptr);
  std::map<std::wstring, std::wstring> values;
  for (const VersionNode& s : table->children) {
    EXPECT_EQ(s.type, 1) << "text";
    values[s.key] = s.text;
  }
  EXPECT_EQ(values[L"FileVersion"], L"1.03.0.0");
  EXPECT_EQ(values[L"ProductVersion"], L"1.03.0.0");
  EXPECT_EQ(values[L"FileDescription"], L"Orvan Color Printer Driver GUI");
  EXPECT_EQ(values[L"ProductName"], L"Orvan Color Printer Driver GUI");
  EXPECT_EQ(values[L"OriginalFilename"], L"Pommel.dll");
  EXPECT_EQ(values[L"InternalName"], L"Pommel");
  EXPECT_NE(values[L"CompanyName"].find(L"Orvan"), std::wstring::npos);
  EXPECT_NE(values[L"LegalCopyright"].find(L"Orvan"), std::wstring::npos);

  const VersionNode* varInfo = child(*root, L"VarFileInfo");
  ASSERT_NE(varInfo, nullptr);
  const VersionNode* translation = child(*varInfo, L"Translation");
  ASSERT_NE(translation, nullptr);
  EXPECT_EQ(translation->type, 0) << "binary";
  ASSERT_EQ(translation->value.size(), 4u);
  // The same language and code page pair appears as two binary words, and it must match the
  // table's key.
  EXPECT_EQ(word(translation->value, 0), 0x0413);
  EXPECT_EQ(word(translation->value, 2), 0x04B0);
}

TEST_F(Version, OnlyInDutch) {
  EXPECT_FALSE(resource(RT_VERSION, 1, kEnglishUs));
  // Only number 1 may exist.
  EXPECT_FALSE(resource(RT_VERSION, 2));
}

}  // namespace
}  // namespace pommel_test
