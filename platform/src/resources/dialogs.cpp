// Dialog templates (the extended template format) and dialog-init data.
#include "resources_internal.h"

#include <array>

namespace platform::res {
namespace {

// serializeDialog sets this bit whenever a face name is given. parseDialog reads the font block
// only when the bit is set, so the two must agree on it.
constexpr DWORD kSetFont = 0x40;  // DS_SETFONT: the template names its font
// The order matters in both directions: index i is written as atom 0x80 + i, and atom 0x80 + i
// reads back as entry i.
constexpr std::array<const wchar_t*, 6> kClassAtoms = {L"Button",  L"Edit",      L"Static",
                                                       L"ListBox", L"ScrollBar", L"ComboBox"};  // atoms 0x80 to 0x85

// A name or an ordinal: empty is 0, "#n" (or a standard class) 0xFFFF n.
void nameOrOrdinal(Writer& w, const std::wstring& text, bool isClass) {
  // Only class fields map standard names to atoms. The comparison goes through Name, which
  // uppercases text, so "button" also becomes 0xFFFF 0x80.
  if (isClass)
    for (size_t i = 0; i < kClassAtoms.size(); ++i)
      if (Name(text) == Name(kClassAtoms[i])) {
        w.word(0xFFFF);
        w.word(static_cast<WORD>(0x80 + i));
        return;
      }
  Name n(text.c_str());
  // Name turns "#12" into id 12 with empty text, so it is written as 0xFFFF 12. An empty string
  // also has empty text, but it is excluded here and written as a lone terminator.
  if (!text.empty() && n.text.empty()) {
    w.word(0xFFFF);
    w.word(n.id);
    return;
  }
  w.text(text);
}

std::wstring readNameOrOrdinal(Reader& r, bool isClass) {
  // The copy reads ahead without consuming. If the first word is not 0xFFFF, the field is a
  // string, and an empty one is just its zero word.
  Reader peek = r;
  if (peek.word() != 0xFFFF) return r.text();
  r.word();
  WORD ordinal = r.word();
  // For example, ordinal 0x82 in a class field gives "Static", while in a menu field it gives
  // "#130".
  if (isClass && ordinal >= 0x80 && ordinal < 0x80 + kClassAtoms.size()) return kClassAtoms[ordinal - 0x80];
  return L"#" + std::to_wstring(ordinal);
}

}  // namespace

// The stored style is left unchanged. A template with a face name reads back with DS_SETFONT
// included in its style.
std::vector<BYTE> serializeDialog(const DialogTemplate& d) {
  Writer w;
  bool font = !d.faceName.empty();
  // parseDialog rejects anything other than version 1 followed by the 0xFFFF signature.
  w.word(1);       // version
  w.word(0xFFFF);  // signature of the extended form
  w.dword(0);      // help id
  w.dword(d.exStyle);
  w.dword(font ? d.style | kSetFont : d.style);
  // The item count is cut to a WORD, so more than 65535 items would wrap.
  w.word(static_cast<WORD>(d.items.size()));
  for (short v : {d.x, d.y, d.cx, d.cy}) w.word(static_cast<WORD>(v));
  nameOrOrdinal(w, d.menu, false);
  nameOrOrdinal(w, d.windowClass, false);
  w.text(d.caption);
  if (font) {
    w.word(d.pointSize);
    w.word(d.weight);
    w.byte(d.italic ? 1 : 0);
    // The charset is not taken from the template, and parseDialog skips it.
    w.byte(DEFAULT_CHARSET);
    w.text(d.faceName);
  }
  for (const DialogItem& item : d.items) {
    // parseDialog aligns the reader the same way before each item, so both sides must pad alike.
    w.align(4);
    w.dword(item.helpId);
    w.dword(item.exStyle);
    w.dword(item.style);
    for (short v : {item.x, item.y, item.cx, item.cy}) w.word(static_cast<WORD>(v));
    // The id is written as a DWORD but read back into a WORD.
    w.dword(item.id);
    nameOrOrdinal(w, item.className, true);
    nameOrOrdinal(w, item.text, false);
    w.word(0);  // no creation data
  }
  return w.out;
}

std::optional<DialogTemplate> parseDialog(const BYTE* data, size_t size) {
  if (!data) return std::nullopt;
  Reader r(data, size);
  DialogTemplate d;
  // The signature is read only if the version is 1; a mismatch in either returns nothing.
  if (r.word() != 1 || r.word() != 0xFFFF) return std::nullopt;
  r.dword();
  d.exStyle = r.dword();
  d.style = r.dword();
  WORD count = r.word();
  d.x = static_cast<short>(r.word());
  d.y = static_cast<short>(r.word());
  d.cx = static_cast<short>(r.word());
  d.cy = static_cast<short>(r.word());
  d.menu = readNameOrOrdinal(r, false);
  d.windowClass = readNameOrOrdinal(r, false);
  d.caption = r.text();
  // Clearing the face name makes a template without DS_SETFONT read back as having no font, the
  // same case serializeDialog treats that way.
  d.faceName.clear();
  if (d.style & kSetFont) {
    d.pointSize = r.word();
    d.weight = r.word();
    d.italic = r.byte() != 0;
    r.byte();
    d.faceName = r.text();
  }
  // The loop stops once the reader fails, and the check below then rejects the whole template.
  for (WORD i = 0; i < count && r.ok(); ++i) {
    r.align(4);
    DialogItem item;
    item.helpId = r.dword();
    item.exStyle = r.dword();
    item.style = r.dword();
    item.x = static_cast<short>(r.word());
    item.y = static_cast<short>(r.word());
    item.cx = static_cast<short>(r.word());
    item.cy = static_cast<short>(r.word());
    item.id = static_cast<WORD>(r.dword());
    item.className = readNameOrOrdinal(r, true);
    item.text = readNameOrOrdinal(r, false);
    WORD extra = r.word();
    // Creation data is skipped, not kept, whatever its length.
    r.bytes(extra);
    d.items.push_back(std::move(item));
  }
  if (!r.ok()) return std::nullopt;
  return d;
}

// Each entry is its control id, message, a length, the bytes and a zero byte. A zero word ends the
// list, so an entry whose control id is 0 would read back as the end.
std::vector<BYTE> serializeDialogInit(const std::vector<DialogInit>& entries) {
  Writer w;
  for (const DialogInit& e : entries) {
    w.word(e.controlId);
    w.word(e.message);
    // For example, "abc" is stored with length 4.
    w.dword(static_cast<DWORD>(e.text.size() + 1));  // the text with its terminator
    w.bytes(e.text.data(), e.text.size());
    w.byte(0);
  }
  w.word(0);
  return w.out;
}

std::optional<std::vector<DialogInit>> parseDialogInit(const BYTE* data, size_t size) {
  if (!data) return std::nullopt;
  Reader r(data, size);
  std::vector<DialogInit> entries;
  for (WORD id = r.word(); r.ok() && id != 0; id = r.word()) {
    DialogInit e;
    e.controlId = id;
    e.message = r.word();
    DWORD length = r.dword();
    e.text = r.bytes(length);
    // Only one trailing zero is stripped, so serialized text round-trips. Data with no terminator
    // is kept whole.
    if (!e.text.empty() && e.text.back() == '\0') e.text.pop_back();
    entries.push_back(std::move(e));
  }
  if (!r.ok()) return std::nullopt;
  return entries;
}

ResourceTable& ResourceTable::dialog(Name name, WORD language, const DialogTemplate& dialog) {
  return raw(RT_DIALOG, std::move(name), language, serializeDialog(dialog));
}

ResourceTable& ResourceTable::dialogInit(Name name, WORD language, const std::vector<DialogInit>& entries) {
  return raw(RT_DLGINIT, std::move(name), language, serializeDialogInit(entries));
}

// LANG_NEUTRAL makes chooseEntry prefer neutral, then US English, then the first match.
std::optional<DialogTemplate> loadDialog(HINSTANCE instance, LPCWSTR name) {
  const Entry* e = findEntry(instance, RT_DIALOG, name, LANG_NEUTRAL);
  if (!e) return std::nullopt;
  return parseDialog(e->bytes.data(), e->bytes.size());
}

std::vector<DialogInit> loadDialogInit(HINSTANCE instance, LPCWSTR name) {
  const Entry* e = findEntry(instance, RT_DLGINIT, name, LANG_NEUTRAL);
  if (!e) return {};
  // Data that cannot be parsed gives an empty list, just like a missing resource.
  return parseDialogInit(e->bytes.data(), e->bytes.size()).value_or(std::vector<DialogInit>{});
}

}  // namespace platform::res
