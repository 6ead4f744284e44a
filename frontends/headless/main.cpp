// zelvatro_headless: the program on the headless front end only, for builds
// without a window (the web build run under node).
#include "frontends/common/program.h"
#include "frontends/headless/headless.h"

int main(int argc, char** argv) { return RunFrontEnd(argc, argv, kZelvatroProgram, {&kHeadlessFrontEnd}); }
