// Registers Tavrin's resources as the program's own, so that LoadString and
// the dialog and picture functions find them.
#include "ConfigDialogs.h"
#include "ServiceResources.h"
#include "TavrinDialogs.h"
#include "TavrinPictures.h"
#include "TavrinStrings.h"

#include <platform/resources.h>
#include <win/resources.h>

namespace {

constexpr WORD kLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

platform::res::ResourceTable buildTable() {
  platform::res::ResourceTable table;
  for (const TavrinStringEntry& entry : TavrinStringTable()) table.strings(kLanguage, {{entry.id, entry.text}});
  AddTavrinPictures(table, kLanguage);
  AddTavrinDialogs(table, kLanguage);
  AddConfigDialogs(table, kLanguage);
  AddServiceResources(table, kLanguage);
  return table;
}

const platform::res::ModuleResources resources(buildTable);

}  // namespace
