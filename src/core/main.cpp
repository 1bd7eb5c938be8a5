// The client program.
#include "core/startup.h"

int main(int argc, char** argv) { return orvane_main(argc, argv); }
