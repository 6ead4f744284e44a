// A panel that shows its module's own block as one full-height trace, with the
// common Play/Stop and Help buttons.
#pragma once
#include <cstdint>
#include "platform/core/types.h"

LResult FullTracePanelMessage(Window window, uint32_t message, WParam wParam, LParam lParam,
                              const char16_t* caption, int helpDialog);
