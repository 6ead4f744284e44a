// The main window's routing in process: commands outside the table and a
// wave-input notification without a buffer leave the program as it was.
#include <gtest/gtest.h>

#include "app/app.h"
#include "state/model.h"
#include "state/shared.h"
#include "state/layout.h"
#include "platform/core/automation.h"
#include "platform/ui/controls.h"
#include "platform/core/frontend.h"
#include "platform/core/resources.h"
#include "platform/wave/wave_backend.h"
#include "platform/core/window.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "platform/wave/wave_virtual.h"

namespace {

// One program per process: the program never frees its module table.
class MainWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitPlatform(ClockKind::Virtual);
    SetProgramResources(ProgramResources());
    RegisterControlClasses();
    std::string error;
    ASSERT_TRUE(StartWaveBackend(&kVirtualWave, WaveOptions{}, &error)) << error;
    ASSERT_TRUE(InitInstance(1));
    PumpPendingMessages();
  }
  static void TearDownTestSuite() {
    if (IsWindow(g_mainWindow)) SendMessage(g_mainWindow, WM_CLOSE, 0, 0);
    StopWaveBackend();
  }
};

TEST_F(MainWindow, OtherCommandsAndEmptyWaveInputChangeNothing) {
  nlohmann::json before = CollectState();
  for (int command : {IDM_CONTROL, 110, 0xFFFF}) {
    EXPECT_EQ(SendMessage(g_mainWindow, WM_COMMAND, WParam(command), 0), 0);
    PumpPendingMessages();
    EXPECT_EQ(CollectState(), before) << "command " << command;
  }
  SendMessage(g_mainWindow, MM_WIM_DATA, 0, 0);
  PumpPendingMessages();
  EXPECT_EQ(CollectState(), before);
}

TEST_F(MainWindow, LayoutFollowsTheDefaultWindowRectangle) {
  EXPECT_EQ(g_panelWidth, 240);
  EXPECT_EQ(g_panelHeight, 86);
  EXPECT_EQ(g_diagramLeft, 0);
  EXPECT_EQ(g_diagramTop, 87);
  EXPECT_EQ(g_diagramWidth, 240);
  EXPECT_EQ(g_diagramHeight, 207);
  EXPECT_EQ(g_tracePoints, 240);
  EXPECT_EQ(g_minFrequency, 1u);
  EXPECT_EQ(g_blockBytes, 32768u);
}

// The stylus reaches the diagram through the main window: a tap selects the
// upper Oscillator (its panel opens), a drag moves the upper Volume Control.
TEST_F(MainWindow, PointerMessagesReachTheDiagram) {
  auto pointer = [](uint32_t message, int x, int y) {
    InjectPointer(message, x, y);
    PumpPendingMessages();
  };
  pointer(WM_LBUTTONDOWN, 40, 173);
  pointer(WM_LBUTTONUP, 40, 173);
  EXPECT_EQ(g_selected, 1);
  EXPECT_EQ(CollectState()["caption"], "ZV - Oscillator");
  pointer(WM_LBUTTONDOWN, 100, 173);
  pointer(WM_MOUSEMOVE, 130, 183);
  pointer(WM_LBUTTONUP, 130, 183);
  EXPECT_EQ(g_selected, 4);
  EXPECT_EQ(g_modules[4].rect[kLeft] + 8, 130);
  EXPECT_EQ(g_modules[4].rect[kTop] + 8, 70);
}

}  // namespace
