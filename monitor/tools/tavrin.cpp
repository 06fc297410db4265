// tavrin: the status monitor of one Orvan device.
#include <CfgPrinterSheet.h>
#include <TYVGDIPCL.h>

#include <platform/ext.h>

#include <cstdlib>

CTYVGDIPCLApp theApp;

int main(int argc, char** argv) {
  if (!platform::ext::machineStateUsable(L"Tavrin", platform::ext::Tell::MessageBox)) return EXIT_FAILURE;
  InstallConfigurationSheet();
  return AfxWinMain(argc, argv);
}
