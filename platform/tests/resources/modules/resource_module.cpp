// A library that carries resources only, as the driver resource library does:
// its table is registered while it is loaded.
#include <platform/resources.h>
#include <win/resources.h>

namespace {

platform::res::ResourceTable table() {
  platform::res::ResourceTable t;
  t.strings(MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT), {{3009, L"A4 (210 x 297 mm)"}, {10106, L"Fout"}});
  platform::res::DialogTemplate page;
  page.style = 0x48000000;
  page.cx = 435;
  page.cy = 291;
  page.caption = L"Debugging";
  page.faceName = L"MS Sans Serif";
  t.dialog(611, MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT), page);
  return t;
}

platform::res::ModuleResources resources(table);

}  // namespace
