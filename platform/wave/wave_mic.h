// The --mic file: what the input device records, as 22050 Hz mono samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kMaxMicSeconds = 600;

// Other rates are resampled and several channels averaged; an unreadable,
// empty or over-long file is refused with a one-line reason.
bool ReadMicFile(const std::string& path, std::vector<int16_t>* samples, std::string* error);
