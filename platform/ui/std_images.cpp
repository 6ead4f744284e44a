// The standard small toolbar images in their batch order; the pixels come
// from the pictures converted at build time.
#include "platform/ui/std_images.h"

#include <iterator>

#include "std_images_pixels.h"

namespace {

const uint32_t* const kImages[] = {
    kCutPixels,        kCopyPixels,    kPastePixels, kUndoPixels,    kRedoPixels,
    kDeletePixels,     kNewFilePixels, kOpenPixels,  kSavePixels,    kPrintPreviewPixels,
    kPropertiesPixels, kHelpPixels,    kFindPixels,  kReplacePixels, kPrintPixels,
};
static_assert(int(std::size(kImages)) == kStdSmallImageCount);

}  // namespace

const uint32_t* StdSmallImage(int index) {
  if (index < 0 || index >= kStdSmallImageCount) return nullptr;
  return kImages[index];
}
