// Registers Quorra's resources as its module's own, so that LoadString and
// dialog creation find them.
#include "QuorraDialogs.h"
#include "QuorraPictures.h"
#include "QuorraStrings.h"

#include <platform/resources.h>

namespace {

constexpr WORD kLanguage = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

platform::res::ResourceTable buildTable() {
  platform::res::ResourceTable table;
  for (const QuorraStringEntry& entry : QuorraStringTable()) table.strings(kLanguage, {{entry.id, entry.text}});
  AddQuorraDialogs(table, kLanguage);
  AddQuorraPictures(table, kLanguage);
  return table;
}

const platform::res::ModuleResources resources(buildTable);

}  // namespace
