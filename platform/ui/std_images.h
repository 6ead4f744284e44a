// The standard small toolbar images that a command bar can add as one batch.
#pragma once
#include <cstdint>

constexpr int kStdSmallImageCount = 15;
constexpr int kStdSmallImageSize = 16;  // every image is 16 by 16

// Their order within the batch.
enum StdSmallImageIndex : int {
  kStdCut,
  kStdCopy,
  kStdPaste,
  kStdUndo,
  kStdRedo,
  kStdDelete,
  kStdNewFile,
  kStdOpen,
  kStdSave,
  kStdPrintPreview,
  kStdProperties,
  kStdHelp,
  kStdFind,
  kStdReplace,
  kStdPrint,
};

// Row-major 0xAARRGGBB pixels; the background is transparent (alpha 0).
// nullptr for an index outside 0 .. kStdSmallImageCount - 1.
const uint32_t* StdSmallImage(int index);
