// BitmapFile: pictures written as .bmp files (the screen capture's).
#include "client/core/bitmap_file.h"

#include <string>

#include "platform/win/file.h"

namespace {

void PutLE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool BitmapFile::SaveBitmapToFile(const CaptureBitmap& bitmap, const CString& path) {
  // The client's pictures come from the window kit's 32-bit renderer: 24 bits per pixel, no
  // palette.
  const std::uint32_t bits = 24;
  const std::uint32_t paletteSize = 0;
  if (bitmap.width <= 0 || bitmap.height <= 0) return false;
  std::uint64_t imageSize = ((bits * static_cast<std::uint64_t>(bitmap.width) + 31) / 32) * 4 *
                            static_cast<std::uint64_t>(bitmap.height);
  if (bitmap.bits.size() != imageSize || imageSize > 0xFFFFFFFFull - 54) return false;

  std::string file;
  file.reserve(54 + paletteSize + imageSize);
  // File header.
  file += "BM";
  PutLE(file, static_cast<std::uint32_t>(54 + paletteSize + imageSize), 4);
  PutLE(file, 0, 2);
  PutLE(file, 0, 2);
  PutLE(file, 54 + paletteSize, 4);
  // Bitmap header: size, width, height, planes, bit count, the rest 0.
  PutLE(file, 40, 4);
  PutLE(file, static_cast<std::uint32_t>(bitmap.width), 4);
  PutLE(file, static_cast<std::uint32_t>(bitmap.height), 4);
  PutLE(file, 1, 2);
  PutLE(file, bits, 2);
  for (int i = 0; i < 6; ++i) PutLE(file, 0, 4);
  file.append(reinterpret_cast<const char*>(bitmap.bits.data()), bitmap.bits.size());
  return win::WriteFileBytes(path.str(), file);
}
