// The diagram paint: the whole patch is drawn into the off-screen surface and
// copied to the window in one block, so the picture never flickers.
#include "diagram/diagram.h"
#include "diagram/geometry.h"
#include "state/model.h"
#include "state/layout.h"
#include "state/drawing.h"
#include "state/interaction.h"
#include "platform/core/paint.h"
#include "resources/ids.h"

namespace {

constexpr int32_t kKindIcons = IDI_MICROPHONE - IDI_SPEAKER + 1;

// Icons are loaded on first use and kept for the run; one that cannot be
// loaded is tried again at the next paint.
Icon* g_kindIcons[kKindIcons];

Icon* KindIcon(uint16_t iconId) {
  int32_t slot = int32_t(iconId) - IDI_SPEAKER;
  if (slot < 0 || slot >= kKindIcons) return nullptr;
  if (g_kindIcons[slot] == nullptr) g_kindIcons[slot] = LoadIcon(iconId, kIconSize, kIconSize);
  return g_kindIcons[slot];
}

// Every marker is copied whole and opaque, its black pixels included.
void DrawMarker(int32_t x, int32_t y) {
  BitBlt(g_diagramDC, x, y, kMarkerWidth, kMarkerHeight, g_markerDC, 0, 0);
}

// A four-cornered strip, outlined with the selected pen.
void DrawStrip(Point a, Point b, Point c, Point d, Brush* fill) {
  Point points[] = {a, b, c, d, a};
  SelectBrush(g_diagramDC, fill);
  Polygon(g_diagramDC, points, 5);
}

void DrawFrame() {
  int32_t right = g_diagramWidth - 1, bottom = g_diagramHeight - kFrameGap;
  Point points[] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}, {0, 0}};
  SelectPen(g_diagramDC, g_redPen);
  Polyline(g_diagramDC, points, 5);
}

bool IsDropTarget(int32_t i) {
  return g_connecting && i != g_selected && InHitArea(i, g_pointerX, g_pointerY);
}

void DrawOutput(int32_t i) {
  const Module& m = g_modules[i];
  if (m.outputCount == 0 || m.outputs[0] != -1) return;
  int32_t right = m.rect[kRight], cy = CentreRow(i);
  if (i == g_selected && g_connecting && !g_dragFromInput) {
    DrawStrip({right, cy - kMarkerHalf}, {right, cy + kMarkerHalf}, {g_pointerX, g_pointerY + kMarkerHalf},
              {g_pointerX, g_pointerY - kMarkerHalf}, g_greenBrush);
    DrawMarker(g_pointerX, g_pointerY);
  } else {
    DrawMarker(right, cy - kMarkerHalf);
  }
}

bool IsHighlightedSource(int32_t source) {
  return g_linkSelected && source == g_modules[g_selLinkModule].inputs[g_selLinkInput];
}

void DrawLink(int32_t i, int32_t y, int32_t source) {
  int32_t left = g_modules[i].rect[kLeft];
  int32_t sourceRight = g_modules[source].rect[kRight], sourceRow = CentreRow(source);
  DrawStrip({left, y + 1}, {left, y - 1}, {sourceRight, sourceRow - 1}, {sourceRight, sourceRow + 1},
            IsHighlightedSource(source) ? g_redBrush : g_greenBrush);
}

void DrawInput(int32_t i, uint32_t k) {
  const Module& m = g_modules[i];
  int32_t y = InputRow(i, k), left = m.rect[kLeft];
  if (m.inputs[k] != -1) {
    DrawLink(i, y, m.inputs[k]);
  } else if (g_connecting && g_dragFromInput && i == g_selected && g_dragSlot == int32_t(k)) {
    DrawStrip({left, y + 1}, {left, y - 1}, {g_pointerX, g_pointerY - kMarkerHalf},
              {g_pointerX, g_pointerY + kMarkerHalf}, g_greenBrush);
    DrawMarker(g_pointerX, g_pointerY);
  } else {
    DrawMarker(left - kMarkerWidth, y - kMarkerHalf);
  }
}

void DrawModule(int32_t i) {
  const Module& m = g_modules[i];
  const int32_t* r = m.rect;
  if (IsDropTarget(i)) FillRect(g_diagramDC, {r[kLeft], r[kTop], r[kRight], r[kBottom]}, g_greenBrush);
  if (Icon* icon = KindIcon(m.iconId)) DrawIcon(g_diagramDC, r[kLeft], r[kTop], icon);
  DrawOutput(i);
  for (uint32_t k = 0; k < m.inputCount; ++k) DrawInput(i, k);
}

void DrawDiagram(Surface* target) {
  FillRect(g_diagramDC, {0, 0, g_diagramWidth, g_diagramHeight}, g_blackBrush);
  DrawFrame();
  if (g_moduleCount > 0) {
    const int32_t* r = g_modules[g_selected].rect;
    FillRect(g_diagramDC, {r[kLeft], r[kTop], r[kRight], r[kBottom]}, g_redBrush);
  }
  SelectPen(g_diagramDC, g_greenPen);
  SelectBrush(g_diagramDC, g_greenBrush);
  for (int32_t i = 0; i < g_moduleCount; ++i) DrawModule(i);
  BitBlt(target, g_diagramLeft, g_diagramTop, g_diagramWidth, g_diagramHeight, g_diagramDC, 0, 0);
}

}  // namespace

// Without the off-screen surface nothing is drawn, but the paint still begins
// and ends: a window left invalid would be asked to paint again and again.
void PaintDiagram(Window window) {
  PaintInfo info;
  Surface* target = BeginPaint(window, &info);
  if (g_diagramDC != nullptr) DrawDiagram(target);
  EndPaint(window, &info);
}
