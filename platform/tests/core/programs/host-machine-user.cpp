/* A plug-in host not on the layer: it loads the layer (the library named by
 * its argument) as a host loads a library of the suite, and calls an
 * ordinary export that needs the machine state, RegOpenKeyExW, twice,
 * printing each call's result, then "goes on" when it still runs. Written
 * in C's terms, as such a host is: the export is found by its C++ name. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

/* The export's own types, as its C++ name spells them: a call through
 * another function type is undefined. */
struct HKEY__;
typedef int32_t (*RegOpenKeyExFunction)(struct HKEY__* key, const wchar_t* subKey, uint32_t options, uint32_t access,
                                        struct HKEY__** result);

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* layer = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!layer) return 3;
  RegOpenKeyExFunction openKey = (RegOpenKeyExFunction)dlsym(layer, "_Z13RegOpenKeyExWP6HKEY__PKwjjPS0_");
  if (!openKey) return 4;
  struct HKEY__* const localMachine = (struct HKEY__*)(uintptr_t)0x80000002u;
  const uint32_t keyRead = 0x20019;
  for (int call = 0; call < 2; ++call) {
    struct HKEY__* key = NULL;
    printf("%d\n", (int)openKey(localMachine, L"SOFTWARE", 0, keyRead, &key));
  }
  printf("goes on\n");
  return 0;
}
