// The library runs no code of its own: loading it registers its resources,
// unloading it withdraws them.
#include "pommel.h"

#include <platform/resources.h>
#include <string_view>

namespace pommel {
namespace {

constexpr std::string_view kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
    "</assembly>\r\n";

platform::res::ResourceTable buildTable() {
  platform::res::ResourceTable table;
  addStrings(table);
  addDialogs(table);
  addBitmaps(table);
  addCursors(table);
  table.raw(RT_VERSION, 1, kDutch, versionBlock());
  table.raw(RT_MANIFEST, 2, kEnglishUs, std::vector<BYTE>(kManifest.begin(), kManifest.end()));
  return table;
}

platform::res::ModuleResources resources(buildTable);

}  // namespace
}  // namespace pommel
