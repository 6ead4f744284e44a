// zelvatro: the program behind every front end.
#include "frontends/common/program.h"
#include "app/app.h"
#include "platform/core/resources.h"
#include "platform/ui/controls.h"
#include "resources/resources.h"

namespace {

void Setup() {
  SetProgramResources(ProgramResources());
  RegisterControlClasses();
}

int Run() { return WinMain(nullptr, nullptr, "", 1); }

}  // namespace

const ProgramEntry kZelvatroProgram = {Setup, Run};
