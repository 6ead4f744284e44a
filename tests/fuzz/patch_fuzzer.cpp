// libFuzzer target for the patch reader: every input is a file's bytes. The
// reader applies it whole (and the patch then writes itself back the same)
// or refuses it with "NAME:LINE: reason" and leaves the table untouched.
// The platform and audio calls are the recording doubles of the patch tests.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "state/layout.h"
#include "state/shared.h"
#include "fakes.h"
#include "state/model.h"
#include "patch/patch.h"
#include "patch/patch_file.h"

namespace {

const PatchLimits kLimits = {8, 232, 8, 173, 1, 11025};

void Copy(char16_t* to, const char16_t* from) {
  int i = 0;
  for (; from[i]; i++) to[i] = from[i];
  to[i] = 0;
}

// The table as the main window's creation leaves it, with the default patch.
void Prepare() {
  fakes::Reset();
  g_modules = static_cast<Module*>(std::calloc(kMaxModules, sizeof(Module)));
  g_sampleRate = 22050;
  g_blockBytes = 32768;
  g_diagramWidth = 240;
  g_diagramHeight = 207;
  g_mainWindow = fakes::NewWindow();
  for (char16_t* name : {g_speakerClassName, g_oscillatorClassName, g_adderClassName, g_multiplierClassName,
                         g_noiseClassName, g_volumeClassName, g_microphoneClassName})
    Copy(name, u"Panel");
  BuildDefaultPatch();
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string start = (Prepare(), PatchToText());
  std::string text(reinterpret_cast<const char*>(data), size), error;
  if (PatchFromText(text, "f.zvp", kLimits, &error)) {
    std::string again = PatchToText();
    if (!PatchFromText(again, "again", kLimits, &error)) Fail("a written patch is refused", error);
    if (PatchToText() != again) Fail("a written patch reads back otherwise", again);
    if (!PatchFromText(start, "start", kLimits, &error)) Fail("the start patch is refused", error);
  } else {
    if (error.rfind("f.zvp:", 0) != 0) Fail("a refusal without the file's name", error);
    if (PatchToText() != start) Fail("a refused file changed the patch", error);
  }
  return 0;
}
