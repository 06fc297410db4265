// Resource tables: what a module's resource data (res/ folders, the resource
// library) builds and registers, and the typed access the window manager
// uses. The Win32 calls that read them are in win/resources.h.
#pragma once

#include <win/resources.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::res {

// A resource type or name: a number or a text (texts compare without case;
// "#123" is the number 123, as in Windows).
struct Name {
  WORD id = 0;
  std::wstring text;
  Name(int number) : id(static_cast<WORD>(number)) {}
  Name(const wchar_t* name);
  Name(std::wstring name) : Name(name.c_str()) {}
  bool matches(LPCWSTR name) const;
  bool operator==(const Name& other) const = default;
};

// One control of a dialog template. The standard classes "Button", "Edit",
// "Static", "ListBox", "ScrollBar" and "ComboBox" are stored as their atoms,
// any other class by name. A text of the form "#n" is a resource number (the
// picture of an icon or bitmap static).
struct DialogItem {
  std::wstring className;
  WORD id = 0;
  std::wstring text;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  DWORD helpId = 0;
  bool operator==(const DialogItem&) const = default;
};

// A dialog template; position and sizes in dialog units of its font.
struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::wstring menu;
  std::wstring windowClass;
  std::wstring caption;
  WORD pointSize = 8;
  std::wstring faceName = L"MS Shell Dlg";
  WORD weight = 400;
  bool italic = false;
  std::vector<DialogItem> items;
  bool operator==(const DialogTemplate&) const = default;
};

// One entry of a dialog's initialisation data: a message (CB_ADDSTRING,
// 0x143, for a combo box's list) sent to a control with ANSI text.
struct DialogInit {
  WORD controlId = 0;
  WORD message = 0;
  std::string text;
  bool operator==(const DialogInit&) const = default;
};

// The dialog template format (DLGTEMPLATEEX) both ways. Parsing refuses
// short or malformed data.
std::vector<BYTE> serializeDialog(const DialogTemplate& dialog);
std::optional<DialogTemplate> parseDialog(const BYTE* data, size_t size);
std::vector<BYTE> serializeDialogInit(const std::vector<DialogInit>& entries);
std::optional<std::vector<DialogInit>> parseDialogInit(const BYTE* data, size_t size);

// A packed DIB (BITMAPINFOHEADER, colour table, bottom-up rows): `pixel`
// gives a palette index for 1, 4 and 8 bits, a COLORREF for 24 and 32.
std::vector<BYTE> makePackedDib(int width, int height, int bitCount, const std::vector<RGBQUAD>& palette,
                                const std::function<DWORD(int x, int y)>& pixel);
// An icon or cursor image: the same DIB followed by its AND mask (true where
// `transparent`), the header's height doubled as the formats have it.
// Transparent pixels are written black (the palette's black entry).
std::vector<BYTE> makeIconImage(int width, int height, int bitCount, const std::vector<RGBQUAD>& palette,
                                const std::function<DWORD(int x, int y)>& pixel,
                                const std::function<bool(int x, int y)>& transparent);

struct CursorImage {
  WORD imageId;
  WORD hotX, hotY;
  std::vector<BYTE> image;  // from makeIconImage
};
struct IconImage {
  WORD imageId;
  std::vector<BYTE> image;  // from makeIconImage
};

// The resources of one module, built by the module's own code.
class ResourceTable {
 public:
  // Strings by number; they are grouped into blocks of 16 as Windows keeps them.
  ResourceTable& strings(WORD language, std::initializer_list<std::pair<UINT, std::wstring_view>> entries);
  ResourceTable& dialog(Name name, WORD language, const DialogTemplate& dialog);
  ResourceTable& dialogInit(Name name, WORD language, const std::vector<DialogInit>& entries);
  ResourceTable& bitmap(Name name, WORD language, std::vector<BYTE> packedDib);
  // A bitmap drawn when it is first found (FindResource, LoadBitmap), so that
  // a picture costs no memory until something shows it; kept from then on.
  // `draw` runs under the resource registry's lock: it must not look up
  // resources itself.
  ResourceTable& bitmap(Name name, WORD language, std::function<std::vector<BYTE>()> draw);
  ResourceTable& icon(Name group, WORD language, const std::vector<IconImage>& images);
  ResourceTable& cursor(Name group, WORD language, const std::vector<CursorImage>& images);
  // Any other resource as bytes (RT_VERSION, RT_MANIFEST, RT_RCDATA...).
  ResourceTable& raw(Name type, Name name, WORD language, std::vector<BYTE> bytes);

  struct Entry {
    Name type;
    Name name;
    WORD language;
    std::vector<BYTE> bytes;
    std::function<std::vector<BYTE>()> draw;  // makes `bytes` when first found
  };
  const std::vector<std::unique_ptr<Entry>>& entries() const { return entries_; }

 private:
  Entry& entry(Name type, Name name, WORD language);
  std::vector<std::unique_ptr<Entry>> entries_;
};

// The module that holds an address (its dli_fbase), the module a dlopen
// handle stands for, and the program's own: what LoadLibrary and
// GetModuleHandle hand out, so that resources are found by them.
HMODULE moduleOf(const void* address);
HMODULE moduleOfHandle(void* dlopenHandle);
HMODULE programModule();

// Registers a table for a module (a null module is the program); several
// tables of one module add up. The handle ends the registration.
class Registration {
 public:
  Registration(HMODULE module, ResourceTable table);
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  HMODULE module_;
  const void* table_;
};

// What a module declares once, as a static object, so that its resources are
// registered when it is loaded and withdrawn when it is unloaded:
//   static platform::res::ModuleResources resources(buildTable);
class ModuleResources {
 public:
  explicit ModuleResources(ResourceTable (*build)());

 private:
  Registration registration_;
};

// Typed access for the window manager: a dialog template and its
// initialisation data by name, in the module's language as FindResourceW
// chooses it.
std::optional<DialogTemplate> loadDialog(HINSTANCE instance, LPCWSTR name);
std::vector<DialogInit> loadDialogInit(HINSTANCE instance, LPCWSTR name);

}  // namespace platform::res
