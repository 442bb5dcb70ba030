#pragma once
// Pictures written as .bmp files (the screen capture's).
#include <vector>

#include "platform/mfc/cstring.h"

namespace BitmapFile {

// A picture in the layout of a 24-bit device-independent bitmap: rows bottom-up, each row
// B, G, R per pixel, padded to a multiple of 4 bytes.
struct CaptureBitmap {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bits;
};

// Writes the bitmap as a ".bmp" file (file header, 40-byte header, bits). False when the
// bitmap's bits do not match its size or the file cannot be written.
bool SaveBitmapToFile(const CaptureBitmap& bitmap, const CString& path);

}  // namespace BitmapFile
