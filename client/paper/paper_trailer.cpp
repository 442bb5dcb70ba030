// The trailer of a package archive and the password derived from it.
#include <cstdio>
#include <cstring>

#include "client/core/md5.h"
#include "client/paper/paper_util.h"
#include "platform/win/file.h"

namespace {

constexpr long kTrailerSize = 336;
constexpr int kSeedOffset = 16;
constexpr int kSeedMax = 128;
constexpr int kSecondMarkerOffset = 144;
constexpr int kSecondMarkerSize = 32;

std::string UpperHexMd5(const void* bytes, std::size_t length) {
  Md5Digest digest;  // private to this call: the routine runs on several threads at once
  digest.update(bytes, length);
  return Cmd5Util::ToHex(digest.digest().data(), 16);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int CPaperUtil::CheckTrailer(const CString& archivePath, CString& password) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(win::ResolvePath(archivePath.str()).c_str(), "rb"));
  if (!file || win::IsDirectory(win::ResolvePath(archivePath.str()))) return 1;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return 1;
  long size = std::ftell(file.get());
  if (size < 0) return 1;
  auto length = static_cast<std::uint32_t>(size);  // the low 32 bits, as the format has it
  if (length <= kTrailerSize) {
    password.Empty();
    return 0;
  }
  unsigned char trailer[kTrailerSize];
  if (std::fseek(file.get(), static_cast<long>(length - kTrailerSize), SEEK_SET) != 0 ||
      std::fread(trailer, 1, kTrailerSize, file.get()) != static_cast<std::size_t>(kTrailerSize)) {
    return 2;
  }
  bool first = std::memcmp(trailer, "KOVARTEC", 8) == 0;
  if (!first) {
    const unsigned char* field = trailer + kSecondMarkerOffset;
    std::size_t n = 0;
    while (n < kSecondMarkerSize && field[n] != 0) ++n;
    if (n == kSecondMarkerSize || n != 5 || std::memcmp(field, "QUPAN", 5) != 0) return 2;
  }
  std::size_t seedLength = 0;
  while (seedLength < kSeedMax && trailer[kSeedOffset + seedLength] != 0) ++seedLength;
  std::string h1 = UpperHexMd5(trailer + kSeedOffset, seedLength);
  std::string h2 = UpperHexMd5(h1.data(), h1.size());
  password = CString(h1 + h2);
  return 0;
}
