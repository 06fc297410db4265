#include "MirvoResources.h"

namespace mirvo::res {

void AddDialogs(platform::res::ResourceTable&, WORD) {}

}  // namespace mirvo::res
