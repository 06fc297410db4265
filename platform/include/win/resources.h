// Resources: string tables, dialog templates, bitmaps, icons, cursors and raw
// data that each module (the program, a shared library, a resource-only
// library) carries as C++ data and registers with the layer when it is
// loaded. They are stored in the byte formats of Windows resources, so that
// FindResource/LoadResource/SizeofResource give what a reader of such a
// module expects; LoadString, LoadBitmap, LoadImage, LoadIcon and LoadCursor
// read them as Windows does.
//
// A module is known by the address it is loaded at (dladdr's dli_fbase), which
// is the HMODULE/HINSTANCE the loader hands out for it; HINSTANCE null is the
// program itself.
#pragma once

#include <win/gdi.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_MANIFEST MAKEINTRESOURCEW(24)
#define RT_DLGINIT MAKEINTRESOURCEW(240)

constexpr WORD MAKELANGID(WORD primary, WORD sub) { return static_cast<WORD>((sub << 10) | primary); }
constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_DUTCH = 0x13;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD LANG_JAPANESE = 0x11;
constexpr WORD SUBLANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;

constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_RESOURCE_LANG_NOT_FOUND = 1815;

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The resource's bytes: LockResource gives their address, valid while the
// module stays loaded.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
#define FindResource FindResourceW
#define FindResourceEx FindResourceExW

// Copies string `id` into `buffer`, cut to bufferMax - 1 characters and
// terminated; returns the characters copied (0 when there is no such string).
// With bufferMax 0, `buffer` receives a read-only pointer to the string in
// the module (not terminated) and the result is its length.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
#define LoadString LoadStringW

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_MONOCHROME = 0x0001;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_SHARED = 0x8000;

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// Bitmaps from resources or from .bmp files (LR_LOADFROMFILE), stretched to
// cx x cy when given; icons and cursors from their groups, the image nearest
// to cx x cy (32 x 32 when 0).
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// An icon or cursor group of the module; with a null instance, one of the
// standard icons (IDI_*) or cursors (IDC_*).
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
#define LoadBitmap LoadBitmapW
#define LoadImage LoadImageW
#define LoadIcon LoadIconW
#define LoadCursor LoadCursorW

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_ERROR IDI_HAND
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_INFORMATION IDI_ASTERISK

// The dialog base units of the system font, as MAKELONG(width, height).
LONG GetDialogBaseUnits();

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
  ResourceTable& icon(Name group, WORD language, const std::vector<IconImage>& images);
  ResourceTable& cursor(Name group, WORD language, const std::vector<CursorImage>& images);
  // Any other resource as bytes (RT_VERSION, RT_MANIFEST, RT_RCDATA...).
  ResourceTable& raw(Name type, Name name, WORD language, std::vector<BYTE> bytes);

  struct Entry {
    Name type;
    Name name;
    WORD language;
    std::vector<BYTE> bytes;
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
