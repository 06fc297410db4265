// Quorra's saved scan configurations: the profile INI's lists of entries in
// hexadecimal text, loaded over the presets; each loaded entry selects, and
// the lists saved and loaded again are the same lists.
#include "fuzz_support.h"

#include <ScanConfigStore.h>

#include <cstdio>

namespace {

bool SameLists(const CScanConfigStore& a, const CScanConfigStore& b) {
  for (int source : {kSourceGlass, kSourceAdf}) {
    const auto& x = a.Entries(source);
    const auto& y = b.Entries(source);
    if (x.size() != y.size() || a.ActiveIndex(source) != b.ActiveIndex(source)) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (CScanConfigStore::Encode(x[i]) != CScanConfigStore::Encode(y[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring profile = platform::windowsPath(fuzz::WriteInput("TWAINUI.INI", data, size));
  CScanConfigStore store;
  store.LoadDefaults(true);
  store.Load(profile);
  for (int source : {kSourceGlass, kSourceAdf}) {
    const int count = static_cast<int>(store.Entries(source).size());
    for (int i = -1; i <= count; ++i) {
      tagSettingStructEx selected{};
      store.Select(i, &selected, source);
    }
  }
  const std::wstring saved = platform::windowsPath(fuzz::Workspace() / "saved.ini");
  std::remove((fuzz::Workspace() / "saved.ini").c_str());
  store.Save(saved);
  CScanConfigStore again;
  again.LoadDefaults(true);
  again.Load(saved);
  if (!SameLists(store, again)) __builtin_trap();
  return 0;
}
