// Present-if-changed: a front end shows the composed screen only when it
// differs from what it showed last, or when what it showed was lost
// (exposed, shown again), so an idle program draws nothing.
#pragma once
#include <cstdint>
#include <vector>

struct ShownScreen {
  std::vector<uint32_t> pixels;  // as last shown (kScreenWidth * kScreenHeight)
  bool stale = true;             // must be shown again whatever it holds
};

// Composes the screen; returns its pixels when they are to be shown (and
// keeps them as shown), nullptr when the front end shows them already.
const uint32_t* ScreenToPresent(ShownScreen* shown);
