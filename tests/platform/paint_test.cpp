// Painter pixels on memory surfaces and window surfaces.
#include <string>
#include "platform/core/resources.h"
#include "tests/platform/core_fixture.h"

namespace {

constexpr Color kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 255, 0), kWhite = Rgb(255, 255, 255);

// A memory surface with a w by h black bitmap, shown as rows of characters:
// '.' black, 'R' red, 'G' green, 'W' white, '?' anything else.
struct Canvas {
  Surface* surface;
  Bitmap* bitmap;
  Canvas(int w, int h)
      : surface(CreateCompatibleSurface(nullptr)), bitmap(CreateCompatibleBitmap(surface, w, h)) {
    SelectBitmap(surface, bitmap);
  }
  ~Canvas() {
    DeleteSurface(surface);
    DeleteBitmap(bitmap);
  }
  std::string Rows() const {
    Size size = GetBitmapSize(bitmap);
    const uint32_t* px = GetBitmapPixels(bitmap);
    std::string out;
    for (int y = 0; y < size.cy; ++y) {
      for (int x = 0; x < size.cx; ++x) {
        uint32_t p = px[y * size.cx + x];
        out += p == 0 ? '.' : p == kRed ? 'R' : p == kGreen ? 'G' : p == kWhite ? 'W' : '?';
      }
      out += '\n';
    }
    return out;
  }
};

std::string Join(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* r : rows) (out += r) += '\n';
  return out;
}

}  // namespace

TEST_F(PlatformTest, FillRectCoversLeftToRightMinusOneAndClips) {
  Canvas c(6, 4);
  Brush* red = CreateSolidBrush(kRed);
  FillRect(c.surface, {1, 1, 3, 3}, red);
  FillRect(c.surface, {4, -5, 99, 1}, red);  // clipped to the bitmap
  FillRect(c.surface, {5, 3, 5, 9}, red);    // empty: nothing
  EXPECT_EQ(c.Rows(), Join({"....RR", ".RR...", ".RR...", "......"}));
  DeleteBrush(red);
}

TEST_F(PlatformTest, PolylineLeavesOutEachEndPoint) {
  Canvas c(7, 6);
  Pen* green = CreatePen(PS_SOLID, 1, kGreen);
  SelectPen(c.surface, green);
  Point dash[] = {{0, 0}, {4, 0}};
  Point diagonal[] = {{0, 2}, {3, 5}};
  Point square[] = {{3, 2}, {6, 2}, {6, 5}, {3, 5}, {3, 2}};
  Polyline(c.surface, dash, 2);
  Polyline(c.surface, diagonal, 2);
  Polyline(c.surface, square, 5);  // closed: every corner once, none missing
  EXPECT_EQ(c.Rows(), Join({"GGGG...", ".......", "G..GGGG", ".G.G..G", "..GG..G", "...GGGG"}));
  DeletePen(green);
}

TEST_F(PlatformTest, PolygonFillsByPixelCentresThenOutlinesWithThePen) {
  // A link strip as the diagram draws one: (x0, y+1), (x0, y-1), (x1, y2-1), (x1, y2+1).
  Canvas c(12, 7);
  Pen* green = CreatePen(PS_SOLID, 1, kGreen);
  Brush* red = CreateSolidBrush(kRed);
  SelectPen(c.surface, green);
  SelectBrush(c.surface, red);
  Point flat[] = {{1, 3}, {1, 1}, {10, 1}, {10, 3}};
  Polygon(c.surface, flat, 4);
  EXPECT_EQ(c.Rows(), Join({"............", ".GGGGGGGGGG.", ".GRRRRRRRRG.", ".GGGGGGGGGG.", "............",
                            "............", "............"}));
  // Without a pen the fill alone: rows and columns whose centres lie inside.
  Canvas d(8, 6);
  Pen* none = CreatePen(PS_NULL, 1, 0);
  SelectPen(d.surface, none);
  SelectBrush(d.surface, red);
  Point sloped[] = {{0, 1}, {0, 0}, {8, 4}, {8, 6}};
  Polygon(d.surface, sloped, 4);
  EXPECT_EQ(d.Rows(), Join({"R.......", ".RR.....", "..RRR...", "....RRR.", "......RR", ".......R"}));
  DeletePen(none);
  DeletePen(green);
  DeleteBrush(red);
}

TEST_F(PlatformTest, PolygonUsesTheAlternateRule) {
  // A pentagram: the inner pentagon is crossed twice and stays empty.
  Canvas c(21, 21);
  Brush* white = GetStockBrush(StockBrush::White);
  SelectBrush(c.surface, white);
  Pen* none = CreatePen(PS_NULL, 1, 0);
  SelectPen(c.surface, none);
  Point star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
  Polygon(c.surface, star, 5);
  EXPECT_EQ(GetPixel(c.surface, 10, 11), 0u);     // the centre
  EXPECT_EQ(GetPixel(c.surface, 10, 3), kWhite);  // the top point
  EXPECT_EQ(GetPixel(c.surface, 2, 8), kWhite);   // the left point
  EXPECT_EQ(GetPixel(c.surface, 50, 50), 0xFFFFFFFFu);
  DeletePen(none);
}

TEST_F(PlatformTest, BitBltCopiesTheOverlapOfSourceAndTarget) {
  Canvas src(3, 2), dst(5, 3);
  SetPixel(src.surface, 0, 0, kRed);
  SetPixel(src.surface, 2, 1, kGreen);
  BitBlt(dst.surface, 3, 1, 3, 2, src.surface, 0, 0);  // right column falls off the target
  BitBlt(dst.surface, 0, 0, 2, 2, src.surface, 1, 1);  // bottom row lies outside the source
  EXPECT_EQ(dst.Rows(), Join({".G...", "...R.", "....."}));
  BitBlt(dst.surface, 0, 1, 5, 2, dst.surface, 0, 0);  // onto itself, overlapping
  EXPECT_EQ(dst.Rows(), Join({".G...", ".G...", "...R."}));
  // Extreme positions and sizes copy nothing and stay in bounds.
  BitBlt(dst.surface, INT32_MAX - 1, 0, INT32_MAX, 5, src.surface, 0, 0);
  BitBlt(dst.surface, 0, 0, INT32_MAX, INT32_MAX, src.surface, INT32_MIN, INT32_MIN);
  FillRect(dst.surface, {INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MAX}, GetStockBrush(StockBrush::White));
  EXPECT_EQ(dst.Rows(), Join({".G...", ".G...", "...R."}));
}

namespace {

constexpr uint32_t O = 0xFF00FF00, T = 0x00FFFFFF, X = 0xFFFF0000;  // opaque green, transparent, opaque red
const uint32_t kIcon2[] = {O, T, T, O};
const uint32_t kIcon4[] = {X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X};
const uint32_t kMarker[] = {0xFF000000, 0xFFFF0000};
const ImageResource kIcons[] = {{5, 2, 2, kIcon2}, {5, 4, 4, kIcon4}};
const ImageResource kBitmaps[] = {{130, 2, 1, kMarker}};
const char16_t kHello[] = u"Hello";
const StringResource kStrings[] = {{1, kHello}};
const ResourceTable kTable{kStrings, 1,       kBitmaps, 1,       kIcons, 2,       nullptr,
                           0,        nullptr, 0,        nullptr, 0,      nullptr, 0};

}  // namespace

TEST_F(PlatformTest, IconsKeepTransparentPixelsAndBitmapsLoadFromResources) {
  SetProgramResources(&kTable);
  Canvas c(4, 2);
  FillRect(c.surface, {0, 0, 4, 2}, GetStockBrush(StockBrush::White));
  Icon* icon = LoadIcon(5, 2, 2);  // the 2 by 2 image, not the 4 by 4 one
  ASSERT_NE(icon, nullptr);
  DrawIcon(c.surface, 0, 0, icon);
  DrawIcon(c.surface, 3, 1, icon);  // clipped at the corner
  EXPECT_EQ(c.Rows(), Join({"GWWW", "WGWG"}));
  DestroyIcon(icon);
  Bitmap* marker = LoadBitmap(130);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(GetBitmapPixels(marker)[1], kRed);
  DeleteBitmap(marker);
  EXPECT_EQ(LoadBitmap(999), nullptr);
  char16_t text[4];
  EXPECT_EQ(LoadString(1, text, 4), 3);
  EXPECT_EQ(std::u16string(text), u"Hel");
  EXPECT_EQ(LoadString(2, text, 4), 0);
  SetProgramResources(nullptr);
}

TEST_F(PlatformTest, AParentsPaintLeavesItsChildrenAlone) {
  Brush* red = CreateSolidBrush(kRed);
  Brush* green = CreateSolidBrush(kGreen);
  Window top = nullptr;
  g_react = [&](Window w, uint32_t m, WParam, LParam, LResult*) {
    if (m != WM_PAINT) return false;
    PaintInfo info;
    Surface* s = BeginPaint(w, &info);
    FillRect(s, {-10, -10, 500, 500}, w == top ? red : green);
    EndPaint(w, &info);
    return true;
  };
  top = Top();
  Child(top, 10, 10, 5, 5);
  PumpPendingMessages();
  const uint32_t* screen = ComposeScreen();
  auto at = [&](int x, int y) { return screen[y * kScreenWidth + x]; };
  EXPECT_EQ(at(10, 36), kGreen);  // child's top-left
  EXPECT_EQ(at(14, 40), kGreen);
  EXPECT_EQ(at(15, 40), kRed);  // just right of the child
  EXPECT_EQ(at(239, 319), kRed);
  // Another full repaint of the parent keeps the child's pixels.
  InvalidateRect(top, nullptr, false);
  UpdateWindow(top);
  EXPECT_EQ(ComposeScreen()[40 * kScreenWidth + 12], kGreen);
  DeleteBrush(red);
  DeleteBrush(green);
}

TEST_F(PlatformTest, TextDrawsGlyphsInTheirCellOnTheBackground) {
  Canvas c(40, 16);
  SetTextColor(c.surface, kWhite);
  SetBkColor(c.surface, kRed);
  Size size = MeasureText(c.surface, u"Hi", 2);
  EXPECT_GT(size.cx, 0);
  TextOut(c.surface, 1, 1, u"Hi", 2);
  int ink = 0, background = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 40; ++x) {
      Color p = GetPixel(c.surface, x, y);
      bool inCell = x >= 1 && x < 1 + size.cx && y >= 1 && y < 1 + size.cy;
      if (p == kWhite) ++ink;
      if (p == kRed) ++background;
      if (!inCell) {
        EXPECT_EQ(p, 0u) << x << "," << y;
      }
    }
  EXPECT_GT(ink, 8);
  EXPECT_EQ(ink + background, size.cx * size.cy);
  // The program's small font: the system font's description made 8 high, 4 wide.
  FontDesc desc = GetFontDesc(GetSystemFont());
  desc.height = 8;
  desc.width = 4;
  Font* small = CreateFontIndirect(desc);
  SelectFont(c.surface, small);
  EXPECT_EQ(MeasureText(c.surface, u"Play", 4).cy, 8);
  SetBkMode(c.surface, TRANSPARENT);
  FillRect(c.surface, {0, 0, 40, 16}, GetStockBrush(StockBrush::Black));
  DrawText(c.surface, u"ab", 2, {0, 0, 40, 16}, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  int left = 40, right = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 40; ++x)
      if (GetPixel(c.surface, x, y) == kWhite) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_NEAR((left + right) / 2.0, 19.5, 2.5);  // centred
  DeleteFont(small);
}

// The 8-pixel faces: a width asked for is kept where a face that narrow
// exists (the small font, 4 wide in an 8-row cell), and without a width the
// 8-pixel dialog face is 5 wide. Both draw a period as a single dot.
TEST_F(PlatformTest, EightPixelFacesKeepTheWidthAndDrawAPeriodAsADot) {
  struct Case {
    int32_t width, advance;
  };
  for (Case k : {Case{4, 4}, Case{0, 5}}) {
    SCOPED_TRACE(k.width);
    FontDesc desc = GetFontDesc(GetSystemFont());
    desc.height = 8;
    desc.width = k.width;
    Font* font = CreateFontIndirect(desc);
    Canvas c(20, 10);
    SelectFont(c.surface, font);
    EXPECT_EQ(MeasureText(c.surface, u"Triangle", 8).cx, 8 * k.advance);
    EXPECT_EQ(MeasureText(c.surface, u".", 1).cy, 8);
    SetTextColor(c.surface, kWhite);
    SetBkMode(c.surface, TRANSPARENT);
    TextOut(c.surface, 2, 1, u".", 1);
    Rect ink{20, 10, 0, 0};
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x)
        if (GetPixel(c.surface, x, y) == kWhite)
          ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                 std::max(ink.bottom, y + 1)};
    EXPECT_EQ(ink.right - ink.left, 1) << c.Rows();
    EXPECT_EQ(ink.bottom - ink.top, 1) << c.Rows();
    EXPECT_GE(ink.top, 5) << "a period sits low in the cell";
    DeleteFont(font);
  }
}

TEST_F(PlatformTest, DrawTextWrapsWordsAndClipsToItsRectangle) {
  Canvas c(60, 40);
  SetTextColor(c.surface, kWhite);
  SetBkMode(c.surface, TRANSPARENT);
  int lineHeight = MeasureText(c.surface, u"x", 1).cy;
  auto inkRows = [&](int left, int right) {
    std::vector<bool> rows(40, false);
    for (int y = 0; y < 40; ++y)
      for (int x = left; x < right; ++x)
        if (GetPixel(c.surface, x, y) == kWhite) rows[y] = true;
    return rows;
  };
  // "aa bb" does not fit 4 characters wide: "bb" goes to the second line.
  int width = MeasureText(c.surface, u"aaaa", 4).cx;
  DrawText(c.surface, u"aa bb", 5, {0, 0, width, 40}, DT_WORDBREAK);
  auto rows = inkRows(0, 60);
  bool first = false, second = false;
  for (int y = 0; y < lineHeight; ++y) first = first || rows[y];
  for (int y = lineHeight; y < 2 * lineHeight; ++y) second = second || rows[y];
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  // Nothing outside the rectangle, even for text far too long for it.
  FillRect(c.surface, {0, 0, 60, 40}, GetStockBrush(StockBrush::Black));
  DrawText(c.surface, u"a long single line", -1, {10, 10, 30, 30}, DT_SINGLELINE);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      if (x < 10 || x >= 30 || y < 10 || y >= 30) {
        ASSERT_EQ(GetPixel(c.surface, x, y), 0u) << x << "," << y;
      }
}

// Static texts, message boxes and edit boxes wrap alike: only the space a line
// broke at is left out, so further spaces start the next line.
TEST_F(PlatformTest, WrappingLeavesOutOnlyTheSpaceItBrokeAt) {
  auto width = [](const char16_t* text) { return MeasureText(nullptr, text, -1).cx; };
  const struct {
    const char16_t* text;
    int width;
    std::vector<std::pair<int, int>> lines;
  } kCases[] = {
      {u"aa bb", width(u"aaaa"), {{0, 2}, {3, 5}}},
      {u"aa   bb", width(u"aa"), {{0, 2}, {3, 4}, {5, 7}}},
      {u"aaaaaa b", width(u"aa"), {{0, 6}, {7, 8}}},  // a word wider than the line stays whole
      {u"a\n\nb", width(u"aaaa"), {{0, 1}, {2, 2}, {3, 4}}},
      {u"", width(u"a"), {{0, 0}}},
  };
  for (const auto& c : kCases) {
    std::vector<std::pair<int, int>> got;
    for (const TextLine& line : WrapText(nullptr, c.text, c.width)) got.push_back({line.start, line.end});
    EXPECT_EQ(got, c.lines) << std::u16string(c.text).size();
  }
  // DrawText draws those lines: the lone space's line shows nothing.
  Canvas canvas(60, 60);
  SetTextColor(canvas.surface, kWhite);
  SetBkMode(canvas.surface, TRANSPARENT);
  DrawText(canvas.surface, u"aa   bb", -1, {0, 0, width(u"aa"), 60}, DT_WORDBREAK);
  int lineHeight = MeasureText(canvas.surface, u"x", 1).cy;
  std::vector<bool> inked(3, false);
  for (int y = 0; y < 3 * lineHeight; ++y)
    for (int x = 0; x < 60; ++x)
      if (GetPixel(canvas.surface, x, y) == kWhite) inked[size_t(y / lineHeight)] = true;
  EXPECT_EQ(inked, (std::vector<bool>{true, false, true}));
}

TEST_F(PlatformTest, WhatAChildUncoversIsErasedWithTheParentsBrush) {
  Brush* green = CreateSolidBrush(kGreen);
  Brush* red = CreateSolidBrush(kRed);
  Window top = nullptr;
  g_react = [&](Window w, uint32_t m, WParam, LParam, LResult*) {
    if (m != WM_PAINT || w == top) return false;  // the parent paints nothing: its brush shows
    PaintInfo info;
    Surface* s = BeginPaint(w, &info);
    FillRect(s, GetClientRect(w), green);
    EndPaint(w, &info);
    return true;
  };
  top = Top();
  Window child = Child(top, 10, 10, 5, 5);
  PumpPendingMessages();
  Surface* s = GetSurface(top);  // a mark outside the child that no erase may touch
  SetPixel(s, 30, 30, kRed);
  ReleaseSurface(top, s);
  auto at = [](int x, int y) { return ComposeScreen()[(y + 26) * kScreenWidth + x]; };
  EXPECT_EQ(at(12, 12), kGreen);
  MoveWindow(child, 50, 10, 5, 5);
  PumpPendingMessages();
  EXPECT_EQ(at(12, 12), 0u);  // the old place: the class's black brush
  EXPECT_EQ(at(52, 12), kGreen);
  DestroyWindow(child);
  PumpPendingMessages();
  EXPECT_EQ(at(52, 12), 0u);
  EXPECT_EQ(at(30, 30), kRed);
  DeleteBrush(green);
  DeleteBrush(red);
}
