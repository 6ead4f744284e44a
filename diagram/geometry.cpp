// Where connectors sit on a module and the area a tap on a module covers,
// shared by the paint and the pointer handlers so they always agree.
#include "diagram/geometry.h"

#include "diagram/diagram.h"
#include "state/model.h"

int32_t CentreRow(int32_t module) {
  const int32_t* r = g_modules[module].rect;
  return (r[kTop] + r[kBottom]) / 2;
}

// The spacing is an unsigned division of the square's height by inputs + 1,
// so one input sits at top + 8 and two at top + 5 and top + 10.
int32_t InputRow(int32_t module, uint32_t k) {
  const Module& m = g_modules[module];
  uint32_t spacing = uint32_t(m.rect[kBottom] - m.rect[kTop]) / (m.inputCount + 1);
  return int32_t(uint32_t(m.rect[kTop]) + (k + 1) * spacing);
}

bool InHitArea(int32_t module, int32_t x, int32_t y) {
  const int32_t* r = g_modules[module].rect;
  return r[kLeft] - kMarkerWidth < x && x < r[kRight] + kMarkerWidth && r[kTop] < y && y < r[kBottom];
}
