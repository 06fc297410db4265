// tavrin: the status monitor of one Orvan device.
#include <CfgPrinterSheet.h>
#include <TYVGDIPCL.h>

CTYVGDIPCLApp theApp;

int main(int argc, char** argv) {
  InstallConfigurationSheet();
  return AfxWinMain(argc, argv);
}
