// zelvatro: the program behind every front end.
#include "frontends/common/program.h"
#include "app/app.h"

#include <cstdio>

#include "app/document.h"
#include "platform/core/output_file.h"
#include "patch/patch_file.h"
#include "platform/core/resources.h"
#include "platform/ui/controls.h"
#include "resources/resources.h"

namespace {

void Setup() {
  SetProgramResources(ProgramResources());
  RegisterControlClasses();
}

// A refused start file ends the start with its message and code 2.
int Run() {
  int code = WinMain(1);
  if (StartRefusal().empty()) return code;
  std::fprintf(stderr, "zelvatro: %s\n", EscapedForMessage(StartRefusal()).c_str());
  return 2;
}

const PatchHooks kPatchHooks = {SetStartPatchFile,    SetSaveFolderHook,    OpenPatchFile,
                                SavePatchFile,        RequestOpenPatchFile, SetStartPatchText,
                                RequestOpenPatchText, SetPatchChangedHook,  PatchToText};

}  // namespace

const ProgramEntry kZelvatroProgram = {Setup, Run, &kPatchHooks};
