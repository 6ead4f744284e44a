// The stylus handlers: select and move modules, wire an output to an input by
// dragging, and pick a link for the Delete command.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "diagram/diagram.h"
#include "diagram/geometry.h"
#include "state/model.h"
#include "state/shared.h"
#include "state/layout.h"
#include "state/interaction.h"
#include "patch/patch.h"
#include "platform/core/window.h"

namespace {

constexpr int32_t kMoveThreshold = 4;
constexpr int32_t kLinkPickDistance = 10;
constexpr int32_t kIconHalf = kIconSize / 2;

int32_t DiagramX(LParam lParam) { return PointX(lParam) - g_diagramLeft; }
int32_t DiagramY(LParam lParam) { return PointY(lParam) - g_diagramTop; }

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value > high ? high : (value < low ? low : value);
}

// Either side may start a drag only from a free slot; the scan runs to the
// end, so the last free slot of the side is the one dragged.
void ArmConnectDrag(int32_t i) {
  const Module& m = g_modules[i];
  if (g_pressX > m.rect[kRight]) {
    for (uint32_t j = 0; j < m.outputCount; ++j) {
      if (m.outputs[j] != -1) continue;
      g_dragFromInput = false;
      g_connecting = true;
      g_dragSlot = int32_t(j);
    }
  }
  if (g_pressX < m.rect[kLeft]) {
    for (uint32_t j = 0; j < m.inputCount; ++j) {
      if (m.inputs[j] != -1) continue;
      g_connecting = true;
      g_dragFromInput = true;
      g_dragSlot = int32_t(j);
    }
  }
}

void PressModule(int32_t i) {
  g_moveDrag = false;
  g_connecting = false;
  g_dragFromInput = false;
  ArmConnectDrag(i);
  OpenSelectedPanel(i);
  if (!g_connecting) g_moveDrag = true;
  EvaluatePatch();
  RepaintMainWindow();
}

// The signed distance of the press from the line A-B, in the single-precision
// steps the picking has always used; products are taken in 64 bits so that
// far-off presses cannot overflow.
bool NearLink(int32_t n, int32_t source) {
  int32_t ax = g_modules[n].rect[kLeft], ay = CentreRow(n);
  int32_t dx = g_modules[source].rect[kRight] - ax, dy = CentreRow(source) - ay;
  int32_t px = g_pressX - ax, py = g_pressY - ay;
  int64_t squared = int64_t(dx) * dx + int64_t(dy) * dy;
  if (squared == 0) return false;  // coinciding ends: no line to pick
  float len = float(std::sqrt(double(squared)));
  float inv = 1.0f / len;
  float t = float(int64_t(px) * dx + int64_t(py) * dy) * inv;
  if (!(t > 0.0f && t < len)) return false;
  int32_t d = int32_t(float(int64_t(py) * dx - int64_t(px) * dy) * inv);
  return std::abs(d) < kLinkPickDistance;
}

// The last matching link in table order wins.
void PickLink() {
  for (int32_t n = 0; n < g_moduleCount; ++n) {
    const Module& m = g_modules[n];
    for (uint32_t k = 0; k < m.inputCount; ++k) {
      if (m.inputs[k] == -1 || !NearLink(n, m.inputs[k])) continue;
      g_linkSelected = true;
      g_selLinkModule = n;
      g_selLinkInput = int32_t(k);
    }
  }
}

// The drop target gets its first free slot of the side opposite the drag.
bool LinkTo(int32_t i) {
  Module& target = g_modules[i];
  Module& origin = g_modules[g_selected];
  uint32_t count = g_dragFromInput ? target.outputCount : target.inputCount;
  int32_t* slots = g_dragFromInput ? target.outputs : target.inputs;
  for (uint32_t f = 0; f < count; ++f) {
    if (slots[f] != -1) continue;
    slots[f] = g_selected;
    (g_dragFromInput ? origin.inputs : origin.outputs)[g_dragSlot] = i;
    return true;
  }
  return false;
}

// Modules under the pointer are tried in table order; one without a free slot
// is passed over.
void DropLink() {
  for (int32_t i = 0; i < g_moduleCount; ++i) {
    if (i == g_selected || !InHitArea(i, g_pointerX, g_pointerY)) continue;
    if (LinkTo(i)) {
      ReleaseCapture();
      return;
    }
  }
}

// The centre is kept where the whole icon square stays inside the frame and
// in sight, so a moved module can always be reached again.
void MoveSelected() {
  int32_t x = Clamp(g_pointerX, kIconHalf, g_diagramWidth - kIconHalf);
  int32_t y = Clamp(g_pointerY, kIconHalf, ReachableBottom() - kIconHalf);
  int32_t* r = g_modules[g_selected].rect;
  r[kLeft] = x - kIconHalf;
  r[kTop] = y - kIconHalf;
  r[kRight] = x + kIconHalf;
  r[kBottom] = y + kIconHalf;
}

}  // namespace

// The lowest diagram row a module may reach: inside the frame, and above the
// menu bar, which lies over the bottom of the diagram area.
int32_t ReachableBottom() {
  int32_t bottom = g_diagramHeight - kFrameGap;
  if (IsWindow(g_menuBar) && IsWindowVisible(g_menuBar)) {
    Point barTop = ScreenToClient(g_mainWindow, Point{0, GetWindowRect(g_menuBar).top});
    bottom = std::min(bottom, barTop.y - g_diagramTop);
  }
  return bottom;
}

// The pointer is where the press is, too: the repaint that ends a press draws
// a connect drag's band to it, and no move has come yet.
void DiagramPointerDown(Window, LParam lParam) {
  g_linkSelected = false;
  g_pressX = g_pointerX = DiagramX(lParam);
  g_pressY = g_pointerY = DiagramY(lParam);
  for (int32_t i = 0; i < g_moduleCount; ++i) {
    if (InHitArea(i, g_pressX, g_pressY)) {
      PressModule(i);
      return;
    }
  }
  PickLink();
}

void DiagramPointerMove(Window, LParam lParam) {
  g_pointerX = DiagramX(lParam);
  g_pointerY = DiagramY(lParam);
  if (g_moveDrag) {
    if (std::abs(g_pointerX - g_pressX) <= kMoveThreshold &&
        std::abs(g_pointerY - g_pressY) <= kMoveThreshold)
      return;
    MoveSelected();
    RepaintMainWindow();
  } else if (g_connecting) {
    RepaintMainWindow();
  }
}

void DiagramPointerUp(Window, LParam lParam) {
  g_pointerX = DiagramX(lParam);
  g_pointerY = DiagramY(lParam);
  if (g_connecting) DropLink();
  g_moveDrag = false;
  g_connecting = false;
  RepaintMainWindow();
}

bool DiagramMessage(Window window, uint32_t message, LParam lParam) {
  switch (message) {
    case WM_PAINT: PaintDiagram(window); return true;
    case WM_LBUTTONDOWN: DiagramPointerDown(window, lParam); return true;
    case WM_MOUSEMOVE: DiagramPointerMove(window, lParam); return true;
    case WM_LBUTTONUP: DiagramPointerUp(window, lParam); return true;
    default: return false;
  }
}
