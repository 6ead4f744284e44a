// The patch as text (the .zvp format, docs/patch-format.md): the one writer
// and the one reader of patches. Everything that keeps, sends or undoes a
// patch goes through this pair.
#pragma once
#include <cstdint>
#include <string>

// What the editor keeps: the range of a module's centre and of the
// Oscillator's frequency. Taken from the layout and the sample rate.
struct PatchLimits {
  int32_t minX, maxX, minY, maxY;
  int32_t minFrequency, maxFrequency;
};

constexpr size_t kMaxPatchFileBytes = 65536;
constexpr size_t kMaxPatchLineBytes = 4096;

// The module table as text; the same table always gives the same bytes.
std::string PatchToText();

// Reads text completely and checks it; only a patch the editor could make is
// applied: the table is rebuilt, the Speaker selected with its panel open and
// the patch evaluated. Otherwise the table is left as it was and error holds
// "NAME:LINE: reason". selected (when in range) is selected instead of the
// Speaker; -1 selects the Speaker and leaves opening its panel to the caller.
bool PatchFromText(const std::string& text, const std::string& name, const PatchLimits& limits,
                   std::string* error, int32_t selected = 0);

// The file's bytes, at most kMaxPatchFileBytes + 1 of them (so that a longer
// file is seen as one); false with "NAME: reason" when it cannot be read.
bool ReadPatchFile(const std::string& path, std::string* text, std::string* error);
