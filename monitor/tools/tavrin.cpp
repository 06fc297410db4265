// tavrin: the status monitor of one Orvan device.
#include <TYVGDIPCL.h>

CTYVGDIPCLApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
