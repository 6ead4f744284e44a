// The trace plotter: one block drawn as a green line scaled to its own
// extremes, one vertex per pixel column, into a bitmap the panels copy
// where they want it.
#include <cstddef>
#include <vector>

#include "panels/panels.h"
#include "state/model.h"
#include "state/layout.h"
#include "state/drawing.h"
#include "platform/core/paint.h"
#include "platform/core/window.h"

Surface* g_traceDC = nullptr;
Bitmap* g_traceBitmap = nullptr;

// Grows past kMaxTraceVertices only for a main window wider than 251 pixels,
// so a wide screen never writes beyond the buffer.
static std::vector<Point> g_traceVertices(kMaxTraceVertices);

static void ReplaceTraceBitmap(int32_t width, int32_t height) {
  Surface* screen = GetSurface(nullptr);
  if (g_traceDC == nullptr) g_traceDC = CreateCompatibleSurface(screen);
  Bitmap* bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseSurface(nullptr, screen);
  SelectBitmap(g_traceDC, bitmap);
  if (g_traceBitmap != nullptr) DeleteBitmap(g_traceBitmap);
  g_traceBitmap = bitmap;
}

// Both extremes are tracked on every sample, so the range is the block's own;
// the high value starts at -32767, which gives an all -32768 block a range of 1.
static void FindExtremes(const int16_t* samples, int32_t* low, int32_t* high) {
  *low = 32767;
  *high = -32767;
  for (int32_t i = 0; i < kSamplesPerBlock; i++) {
    if (samples[i] < *low) *low = samples[i];
    if (samples[i] > *high) *high = samples[i];
  }
}

static void ComputeVertices(const Rect& client, int32_t height, const int16_t* samples, uint32_t zoom,
                            int32_t count) {
  int32_t low, high;
  FindExtremes(samples, &low, &high);
  uint32_t step = (uint32_t(kSamplesPerBlock) / zoom) / uint32_t(g_panelWidth + 1);
  bool flat = (high == low);
  float scale = flat ? 0.0f : float(height) / float(high - low);
  for (int32_t k = 0; k < count; k++) {
    int32_t sample = samples[uint32_t(k) * step];
    int32_t y;
    // A silent block has no range to scale by: it lies on the middle row.
    if (flat) {
      y = client.top + height / 2;
    } else {
      y = int32_t(float(client.top + height) - float(sample - low) * scale);
    }
    if (k > 0) {
      if (y > client.bottom) y = client.bottom;
      if (y < client.top) y = client.top;
    }
    g_traceVertices[size_t(k)] = Point{client.left + k, y};
  }
}

void PlotTrace(Window window, int32_t width, int32_t height, const int16_t* samples, uint32_t zoom) {
  ReplaceTraceBitmap(width, height);
  Rect client = GetClientRect(window);
  int32_t count = g_tracePoints - 1;
  if (count < 0) count = 0;
  if (g_traceVertices.size() < size_t(count)) g_traceVertices.resize(size_t(count));
  ComputeVertices(client, height, samples, zoom, count);
  FillRect(g_traceDC, client, g_blackBrush);
  SelectPen(g_traceDC, g_greenPen);
  Polyline(g_traceDC, g_traceVertices.data(), count);
}
