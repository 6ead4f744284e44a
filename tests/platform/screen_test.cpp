// The composed screen, the top bar, screenshots and the state output.
#include "platform/core/automation.h"
#include "tests/platform/core_fixture.h"
#include "tests/support/testrun.h"

namespace {

// The tests put plain coloured windows on the screen, pump messages so that they paint, and then
// look at the result as composed pixels, as a saved PNG or as the JSON state. Filled stores a
// brush in the window's data and FillProc fetches it on WM_PAINT, so one window class serves all
// colours. A pixel at (x, y) is found at y * kScreenWidth + x, counted from the top left of the
// whole screen, top bar included.
constexpr Color kBarBlue = Rgb(0, 0, 128);

// The row range is half open: bottom itself is not counted. Each comparison adds 1 or 0.
int CountInRows(const uint32_t* screen, int top, int bottom, Color c) {
  int n = 0;
  for (int i = top * kScreenWidth; i < bottom * kScreenWidth; ++i) n += screen[i] == c;
  return n;
}

// The brush is borrowed from the window's data, so the test may delete it only when no more
// painting is due.
LResult FillProc(Window w, uint32_t m, WParam wp, LParam lp) {
  if (m != WM_PAINT) return DefWindowProc(w, m, wp, lp);
  PaintInfo info;
  Surface* s = BeginPaint(w, &info);
  FillRect(s, GetClientRect(w), reinterpret_cast<Brush*>(GetWindowData(w)));
  EndPaint(w, &info);
  return 0;
}

// The class is registered on first use only, as several windows and tests share it. The brush is
// set before the window is shown, so it is in place when the first WM_PAINT comes; messages sent
// during creation go to DefWindowProc and do not need it.
Window Filled(uint32_t exStyle, Rect r, Brush* brush, const char16_t* title = u"") {
  if (!IsClassRegistered(u"FillClass")) RegisterWindowClass({0, FillProc, nullptr, nullptr, u"FillClass"});
  Window w = CreateWindowEx(exStyle, u"FillClass", title, 0, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, nullptr, 0, nullptr);
  SetWindowData(w, brush);
  ShowWindow(w, true);
  return w;
}

}  // namespace

TEST_F(PlatformTest, ScreenComposesWindowsBackToFrontUnderTheTopBar) {
  Brush* red = CreateSolidBrush(Rgb(255, 0, 0));
  Brush* green = CreateSolidBrush(Rgb(0, 255, 0));
  Brush* white = GetStockBrush(StockBrush::White);
  Window bar = Filled(WS_EX_TOPMOST, {0, 294, 240, 320}, white);
  Window main = Filled(0, {0, 0, 240, 320}, red, u"ZV - Speaker");
  Window popup = Filled(0, {20, 100, 60, 140}, green, u"Popup");
  PumpPendingMessages();
  const uint32_t* screen = ComposeScreen();
  EXPECT_EQ(screen[50 * kScreenWidth + 10], Rgb(255, 0, 0));
  EXPECT_EQ(screen[120 * kScreenWidth + 30], Rgb(0, 255, 0));
  // The main window also covers this point and was created after the bar, so only WS_EX_TOPMOST
  // can keep the bar's white here.
  EXPECT_EQ(screen[300 * kScreenWidth + 30], Rgb(255, 255, 255));  // topmost stays on top
  // The bar shows the foreground window's caption in white on blue.
  int blue = CountInRows(screen, 0, kTopBarHeight, kBarBlue);
  int text = CountInRows(screen, 0, kTopBarHeight, Rgb(255, 255, 255));
  // Every pixel of the bar is exactly one of the two colours, so the caption must be drawn without
  // blended edges.
  EXPECT_EQ(blue + text, kScreenWidth * kTopBarHeight);
  EXPECT_GT(text, 20);
  SetForegroundWindow(main);
  int mainCaption = CountInRows(ComposeScreen(), 0, kTopBarHeight, Rgb(255, 255, 255));
  EXPECT_NE(mainCaption, text);  // "ZV - Speaker" is longer than "Popup"
  // This point was the popup's green before; bringing the main window to the foreground also
  // raises it above the popup.
  EXPECT_EQ(ComposeScreen()[120 * kScreenWidth + 30], Rgb(255, 0, 0));
  ShowWindow(main, false);
  EXPECT_EQ(ComposeScreen()[50 * kScreenWidth + 10], 0u);  // the black desktop shows
  // The foreground passes to the popup and not to the topmost bar, which is visible too.
  EXPECT_EQ(GetForegroundWindow(), popup);
  (void)bar;
  DeleteBrush(red);
  DeleteBrush(green);
}

TEST_F(PlatformTest, ScreenshotIsTheComposedScreen) {
  Brush* green = CreateSolidBrush(Rgb(0, 255, 0));
  Filled(0, {10, 40, 20, 50}, green, u"Shot");
  PumpPendingMessages();
  std::string path = ::testing::TempDir() + "/platform_shot.png";
  std::string error;
  ASSERT_TRUE(SaveScreenshot(path, &error)) << error;
  Image shot = LoadPng(path);
  ASSERT_EQ(shot.width, kScreenWidth);
  ASSERT_EQ(shot.height, kScreenHeight);
  // Whole pixel values are compared, so the loaded PNG must have the same layout as the screen,
  // with the top byte zero.
  EXPECT_EQ(shot.pixels,
            std::vector<uint32_t>(ComposeScreen(), ComposeScreen() + kScreenWidth * kScreenHeight));
  EXPECT_EQ(shot.at(15, 45), Rgb(0, 255, 0));
  EXPECT_FALSE(SaveScreenshot("/nonexistent-dir/x.png", &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
  DeleteBrush(green);
}

namespace {
void DescribeRecording(Window w, nlohmann::json& entry) { entry["checked"] = GetDlgCtrlID(w) == 3; }
void AddProgramKeys(nlohmann::json& state) {
  state["patch"] = {{"modules", 6}};
  state["modal"] = {{"kind", "messagebox"}};
}
}  // namespace

TEST_F(PlatformTest, StateReportsWindowsFocusAndHooks) {
  Window top = Top(u"Zelvatro");
  Window button = Child(top, 198, 2, 40, 17, 3);
  AdvanceClockTo(120);
  SetWindowDescriber(kRecClass, DescribeRecording);
  nlohmann::json state = CollectState();
  EXPECT_EQ(state["clock"], 120);
  EXPECT_EQ(state["caption"], "Zelvatro");
  EXPECT_EQ(state["focus"], uintptr_t(top));
  EXPECT_TRUE(state["modal"].is_null());
  ASSERT_EQ(state["windows"].size(), 2u);
  nlohmann::json b = state["windows"][1];
  EXPECT_EQ(b["id"], uintptr_t(button));
  EXPECT_EQ(b["parent"], uintptr_t(top));
  EXPECT_EQ(b["class"], "RecordingClass");
  EXPECT_EQ(b["control"], 3);
  // The child was placed at (198, 2) in its parent, and the state gives screen coordinates: 2 + 26
  // rows of top bar = 28, then 198 + 40 = 238 and 28 + 17 = 45.
  EXPECT_EQ(b["rect"], nlohmann::json({198, 28, 238, 45}));
  EXPECT_EQ(b["visible"], true);
  EXPECT_EQ(b["checked"], true);
  EXPECT_TRUE(state["windows"][0]["parent"].is_null());
  // The hook runs after the built-in keys are filled in: it can add "patch" and also replace
  // "modal", which was null above.
  AddStateHook(AddProgramKeys);
  state = CollectState();
  EXPECT_EQ(state["patch"]["modules"], 6);
  EXPECT_EQ(state["modal"]["kind"], "messagebox");
  SetWindowDescriber(kRecClass, nullptr);
}
