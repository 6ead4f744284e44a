// Connector geometry shared by the paint and the pointer handlers.
#pragma once
#include <cstdint>

#include "state/model.h"

// Half the marker height: the marker's rows above and below a connector row.
constexpr int32_t kMarkerHalf = kMarkerHeight / 2;
// The red frame's bottom edge lies this far above the bottom of the diagram.
constexpr int32_t kFrameGap = 5;

// The module's centre row, where its output point sits.
int32_t CentreRow(int32_t module);
// The row of input k on the module's left edge.
int32_t InputRow(int32_t module, uint32_t k);
