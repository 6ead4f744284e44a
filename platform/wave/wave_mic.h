// The --mic file: what the input device records, as 22050 Hz mono samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kMaxMicSeconds = 600;
constexpr uint32_t kMaxMicRate = 384000;

// Other rates (up to kMaxMicRate) are resampled and several channels
// averaged; an unreadable, empty, over-long or cut-short file is refused
// with a one-line reason, the same rule for every format.
bool ReadMicFile(const std::string& path, std::vector<int16_t>* samples, std::string* error);
