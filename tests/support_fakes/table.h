// A fresh module table and shared state for tests, as the main window's
// creation leaves them, and its clean-up (every block freed).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes.h"
#include "state/drawing.h"
#include "state/model.h"
#include "state/shared.h"
#include "state/layout.h"
#include "state/interaction.h"
#include "platform/core/memory.h"

namespace fakes {

// Each stub returns a different number, so calling a stored procedure reveals which one was
// chosen.
inline LResult SpeakerProc(Window, uint32_t, WParam, LParam) { return 1; }
inline LResult OscillatorProc(Window, uint32_t, WParam, LParam) { return 2; }
inline LResult AdderProc(Window, uint32_t, WParam, LParam) { return 3; }
inline LResult MultiplierProc(Window, uint32_t, WParam, LParam) { return 4; }
inline LResult NoiseProc(Window, uint32_t, WParam, LParam) { return 5; }
inline LResult VolumeProc(Window, uint32_t, WParam, LParam) { return 6; }
inline LResult MicrophoneProc(Window, uint32_t, WParam, LParam) { return 7; }

// There is no bounds check: the destination needs room for the text and its terminating zero.
inline void CopyName(char16_t* to, const char16_t* from) {
  int i = 0;
  for (; from[i]; i++) to[i] = from[i];
  to[i] = 0;
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before NewWindow below, because it empties the window set and restarts numbering;
    // the main window therefore gets handle 1.
    Reset();
    // Zeroed memory makes every samples pointer start null. Plain calloc also keeps the table
    // itself out of g_liveBlocks and out of any planned allocation failure.
    g_modules = static_cast<Module*>(std::calloc(kMaxModules, sizeof(Module)));
    g_moduleCount = 0;
    g_selected = 0;
    // Index 0 is a valid module, so -1 stands for none.
    g_micModule = -1;
    g_sampleRate = 22050;
    // Equals kOutputSamples 16-bit samples: 16384 * 2 = 32768 bytes.
    g_blockBytes = 32768;
    g_playing = false;
    g_linkSelected = false;
    g_selLinkModule = g_selLinkInput = -1;
    g_diagramWidth = 240;
    g_diagramHeight = 220;
    g_mainWindow = NewWindow();
    g_panel = nullptr;
    CopyName(g_speakerClassName, u"SpeakerClass");
    CopyName(g_oscillatorClassName, u"OscillatorClass");
    CopyName(g_adderClassName, u"AdderClass");
    CopyName(g_multiplierClassName, u"MultiplierClass");
    CopyName(g_noiseClassName, u"NoiseClass");
    CopyName(g_volumeClassName, u"VolumeClass");
    CopyName(g_microphoneClassName, u"MicrophoneClass");
    g_speakerPanelProc = SpeakerProc;
    g_oscillatorPanelProc = OscillatorProc;
    g_adderPanelProc = AdderProc;
    g_multiplierPanelProc = MultiplierProc;
    g_noisePanelProc = NoiseProc;
    g_volumePanelProc = VolumeProc;
    g_microphonePanelProc = MicrophoneProc;
  }
  void TearDown() override {
    // Blocks go before the table that holds their pointers. Only entries below g_moduleCount are
    // visited, so a block left beyond it shows up in the leak check.
    for (int32_t i = 0; i < g_moduleCount; i++) LocalFreeBlock(i);
    std::free(g_modules);
    g_modules = nullptr;
    g_moduleCount = 0;
    EXPECT_EQ(g_liveBlocks, 0) << "a module block leaked";
  }
  static void LocalFreeBlock(int32_t i) {
    LocalFree(g_modules[i].samples);
    // Clearing the pointer makes a repeated call harmless, as LocalFree ignores null.
    g_modules[i].samples = nullptr;
  }
};

}  // namespace fakes
