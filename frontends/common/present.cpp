// The screen as a front end last showed it.
#include "frontends/common/present.h"
#include <algorithm>
#include "platform/core/frontend.h"

const uint32_t* ScreenToPresent(ShownScreen* shown) {
  const uint32_t* pixels = ComposeScreen();
  size_t count = size_t(kScreenWidth) * kScreenHeight;
  if (shown->pixels.size() != count) {  // the first frame: nothing to compare with
    shown->pixels.assign(pixels, pixels + count);
    shown->stale = false;
    return pixels;
  }
  if (!shown->stale && std::equal(pixels, pixels + count, shown->pixels.begin())) return nullptr;
  std::copy(pixels, pixels + count, shown->pixels.begin());
  shown->stale = false;
  return pixels;
}
