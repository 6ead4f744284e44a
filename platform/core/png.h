// The PNG encoder under SavePng; the build links one implementation (libpng
// natively, platform/native/png_libpng.cpp).
#pragma once
#include <cstdint>
#include <cstdio>

// Writes width x height pixels (0x00RRGGBB, row-major) to file as an 8-bit
// RGB PNG. False when encoding failed; the caller closes the file.
bool WritePngStream(std::FILE* file, const uint32_t* pixels, int width, int height);
