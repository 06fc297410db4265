#include "MirvoResources.h"

namespace mirvo::res {

void AddPictures(platform::res::ResourceTable&, WORD) {}

}  // namespace mirvo::res
