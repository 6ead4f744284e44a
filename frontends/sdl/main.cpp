// zelvatro on the desktop: the SDL2 window, or headless with --headless.
#include "frontends/common/program.h"
#include "frontends/sdl/desktop.h"

int main(int argc, char** argv) { return RunDesktop(argc, argv, kZelvatroProgram); }
