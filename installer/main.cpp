// The program's entry: every argument is an entry, the first included (the
// setup library starts the program with the keyword first).
#include "Halvard.h"

int main(int argc, char** argv) { return HalvardMain(argc, argv); }
