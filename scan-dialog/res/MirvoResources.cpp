// Mirvo's resources (strings, dialogs, pictures), registered for the module
// that holds them when it is loaded.
#include "MirvoResources.h"

#include <platform/resources.h>
#include <win/resources.h>

namespace mirvo::res {
namespace {

constexpr WORD kLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

platform::res::ResourceTable BuildTable() {
  platform::res::ResourceTable table;
  AddStrings(table, kLanguage);
  AddDialogs(table, kLanguage);
  AddPictures(table, kLanguage);
  return table;
}

const platform::res::ModuleResources resources(BuildTable);

}  // namespace
}  // namespace mirvo::res
