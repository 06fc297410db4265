// Modules' resource tables, FindResource and LoadString.
#include "resources_internal.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>

namespace platform::res {

// Each wchar_t is taken as a code point. Values above 0x10FFFF and lone surrogates become U+FFFD.
// For example, 0x1F600 minus 0x10000 is 0xF600, giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 =
// 0xDE00.
std::u16string toUtf16(std::wstring_view text) {
  std::u16string out;
  for (wchar_t wc : text) {
    auto c = static_cast<char32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::wstring fromUtf16(std::u16string_view text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate joins with a following low one: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // An unpaired surrogate of either kind becomes U+FFFD.
      c = 0xFFFD;
    }
    out += static_cast<wchar_t>(c);
  }
  return out;
}

// ---- Names ----

Name::Name(const wchar_t* name) {
  // An integer resource keeps its low word as the id.
  if (IS_INTRESOURCE(name)) {
    id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    return;
  }
  std::wstring s(name);
  // "#123" becomes id 123. "#" alone, or "#1a", stays as text.
  if (s.size() > 1 && s[0] == L'#' && std::all_of(s.begin() + 1, s.end(), iswdigit)) {
    id = static_cast<WORD>(std::stoul(s.substr(1)));
    return;
  }
  // Text is uppercased, so names compare case-insensitively.
  for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
  text = s;
}

bool Name::matches(LPCWSTR name) const {
  // A null name never matches.
  if (!name) return false;
  return Name(name) == *this;
}

// ---- Tables ----

ResourceTable::Entry& ResourceTable::entry(Name type, Name name, WORD language) {
  // Adding with the same type, name and language reuses the entry, so it is replaced rather than
  // duplicated. Entries live behind unique_ptr, so their addresses, which are handed out as HRSRC,
  // stay fixed as the vector grows.
  for (auto& e : entries_)
    if (e->type == type && e->name == name && e->language == language) return *e;
  entries_.push_back(std::make_unique<Entry>(Entry{std::move(type), std::move(name), language, {}, {}}));
  return *entries_.back();
}

namespace {
// A string block: 16 strings, each a length and that many UTF-16 units.
std::vector<std::u16string> decodeBlock(const std::vector<BYTE>& bytes) {
  // There are always 16 slots. Missing or short data leaves the later strings empty.
  std::vector<std::u16string> strings(16);
  Reader r(bytes.data(), bytes.size());
  for (auto& s : strings) {
    WORD length = r.word();
    for (WORD i = 0; i < length && r.ok(); ++i) s += static_cast<char16_t>(r.word());
  }
  return strings;
}

std::vector<BYTE> encodeBlock(const std::vector<std::u16string>& strings) {
  Writer w;
  for (const auto& s : strings) {
    w.word(static_cast<WORD>(s.size()));
    for (char16_t c : s) w.word(c);
  }
  return w.out;
}
}  // namespace

ResourceTable& ResourceTable::strings(WORD language, std::initializer_list<std::pair<UINT, std::wstring_view>> list) {
  for (const auto& [id, text] : list) {
    // Block number is id / 16 + 1. For example, id 35 goes to block 3, slot 3.
    Entry& e = entry(RT_STRING, static_cast<int>(id / 16 + 1), language);
    auto block = decodeBlock(e.bytes);
    // The length is stored as a WORD, so text is cut to 0xFFFF units.
    block[id % 16] = toUtf16(text).substr(0, 0xFFFF);
    e.bytes = encodeBlock(block);
  }
  return *this;
}

ResourceTable& ResourceTable::raw(Name type, Name name, WORD language, std::vector<BYTE> bytes) {
  Entry& e = entry(std::move(type), std::move(name), language);
  e.bytes = std::move(bytes);
  // Clearing draw keeps a pending drawer from overwriting these bytes later.
  e.draw = nullptr;
  return *this;
}

ResourceTable& ResourceTable::bitmap(Name name, WORD language, std::vector<BYTE> packedDib) {
  return raw(RT_BITMAP, std::move(name), language, std::move(packedDib));
}

ResourceTable& ResourceTable::bitmap(Name name, WORD language, std::function<std::vector<BYTE>()> draw) {
  Entry& e = entry(RT_BITMAP, std::move(name), language);
  // The bytes are made on the first findEntry, through drawn.
  e.bytes.clear();
  e.draw = std::move(draw);
  return *this;
}

// ---- Modules ----

HMODULE moduleOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info)) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE moduleOfHandle(void* dlopenHandle) {
  link_map* map = nullptr;
  if (!dlopenHandle || dlinfo(dlopenHandle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  return moduleOf(map->l_ld);  // the dynamic section lies inside the module
}

HMODULE programModule() {
  // The program module is worked out once and then cached.
  static HMODULE program = [] {
    const void* header = nullptr;
    // The first object dl_iterate_phdr reports is the program.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
          *static_cast<const void**>(out) = info->dlpi_phdr;
          // Returning 1 stops the walk after the first object.
          return 1;
        },
        &header);
    return moduleOf(header);
  }();
  return program;
}

namespace {
// The mutex guards both maps. modules lists each module's tables in registration order.
// decodedStrings caches string blocks keyed by entry address.
struct Registry {
  std::mutex mutex;
  std::map<HMODULE, std::vector<const ResourceTable*>> modules;
  std::map<const Entry*, std::vector<std::wstring>> decodedStrings;
};

Registry& registry() {
  static Registry r;
  return r;
}

// A null module stands for the program.
HMODULE keyOf(HMODULE module) { return module ? module : programModule(); }
}  // namespace

Registration::Registration(HMODULE module, ResourceTable table)
    : module_(keyOf(module)), table_(new ResourceTable(std::move(table))) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The heap copy is owned by this Registration until its destructor runs.
  r.modules[module_].push_back(static_cast<const ResourceTable*>(table_));
}

Registration::~Registration() {
  Registry& r = registry();
  auto* table = static_cast<const ResourceTable*>(table_);
  {
    std::lock_guard lock(r.mutex);
    auto& tables = r.modules[module_];
    tables.erase(std::remove(tables.begin(), tables.end(), table), tables.end());
    if (tables.empty()) r.modules.erase(module_);
    // Dropping the cached strings keeps a later entry at the same address from getting stale text.
    for (const auto& e : table->entries()) r.decodedStrings.erase(e.get());
  }
  // The table is deleted after the lock is released.
  delete table;
}

// The object's own address places the table under the module that contains it.
ModuleResources::ModuleResources(ResourceTable (*build)()) : registration_(moduleOf(this), build()) {}

namespace {
// The entry handed out, its bytes drawn first when they are still to be made
// (under the registry's lock, so that two threads draw it once).
const Entry* drawn(Entry* e) {
  if (e && e->draw) {
    e->bytes = e->draw();
    // Clearing draw makes drawing run once.
    e->draw = nullptr;
  }
  return e;
}

// Called with the registry locked.
Entry* chooseEntry(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  Registry& r = registry();
  auto it = r.modules.find(keyOf(module));
  if (it == r.modules.end() || !type || !name) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  std::vector<Entry*> found;
  bool typeSeen = false;
  // Every table of the module is scanned in order, collecting name matches in all languages.
  for (const ResourceTable* t : it->second)
    for (const auto& e : t->entries()) {
      if (!e->type.matches(type)) continue;
      typeSeen = true;
      if (e->name.matches(name)) found.push_back(e.get());
    }
  if (found.empty()) {
    // The error says whether the type or only the name was missing.
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  auto inLanguage = [&](WORD lang) -> Entry* {
    for (Entry* e : found)
      if (e->language == lang) return e;
    return nullptr;
  };
  // When a language is asked for, only an exact match counts.
  if (language != LANG_NEUTRAL) {
    if (Entry* e = inLanguage(language)) return e;
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
  }
  if (Entry* e = inLanguage(LANG_NEUTRAL)) return e;
  if (Entry* e = inLanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT))) return e;
  // The fallback is the earliest-registered match.
  return found.front();
}
}  // namespace

const Entry* findEntry(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  // The lock covers choosing and drawing. Callers use the pointer after the lock is released.
  std::lock_guard lock(registry().mutex);
  return drawn(chooseEntry(module, type, name, language));
}

namespace {
const std::vector<std::wstring>& decodedStrings(const Entry* e) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Decoding happens once per entry, since it yields 16 strings. The map keeps the reference valid
  // until the entry is erased.
  auto& strings = r.decodedStrings[e];
  if (strings.empty())
    for (const auto& s : decodeBlock(e->bytes)) strings.push_back(fromUtf16(s));
  return strings;
}
}  // namespace

}  // namespace platform::res

using namespace platform::res;

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  // The name comes before the type here; findEntry takes the type first.
  return reinterpret_cast<HRSRC>(const_cast<Entry*>(findEntry(module, type, name, LANG_NEUTRAL)));
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  return reinterpret_cast<HRSRC>(const_cast<Entry*>(findEntry(module, type, name, language)));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) return nullptr;
  auto* e = reinterpret_cast<Entry*>(resource);
  // The handle points straight at the entry's bytes, and LockResource returns it unchanged.
  return reinterpret_cast<HGLOBAL>(e->bytes.data());
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource ? static_cast<DWORD>(reinterpret_cast<Entry*>(resource)->bytes.size()) : 0;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (!buffer) return 0;
  const Entry* e = findEntry(instance, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), LANG_NEUTRAL);
  const std::wstring* s = e ? &decodedStrings(e)[id % 16] : nullptr;
  // An empty string counts as missing. The error is set only when the block exists.
  if (!s || s->empty()) {
    if (bufferMax > 0) buffer[0] = 0;
    if (e) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (bufferMax == 0) {
    *reinterpret_cast<const wchar_t**>(buffer) = s->data();
    return static_cast<int>(s->size());
  }
  if (bufferMax < 0) return 0;
  // For example, a 10-character string with bufferMax 5 copies 4 characters, puts the terminator
  // at index 4, and returns 4.
  int n = std::min(static_cast<int>(s->size()), bufferMax - 1);
  std::wmemcpy(buffer, s->data(), n);
  buffer[n] = 0;
  return n;
}
