// zelvatro: the program behind the front end.
#include "app/app.h"
#include "host/frontend_main.h"
#include "platform/controls.h"
#include "platform/resources.h"
#include "resources/resources.h"

namespace {

void Setup() {
  SetProgramResources(ProgramResources());
  RegisterControlClasses();
}

int Run() { return WinMain(nullptr, nullptr, "", 1); }

}  // namespace

int main(int argc, char** argv) { return RunFrontEnd(argc, argv, {Setup, Run}); }
