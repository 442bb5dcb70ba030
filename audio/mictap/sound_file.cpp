#include "audio/mictap/sound_file.h"

#include <cstdio>
#include <cstring>

namespace mictap {
namespace {

void PutU16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

CSoundFile::CSoundFile(const char16_t* name, const WAVEFORMATEX& format) : format_(format), name_(name) {
  file_ = mmioOpenW(name_, nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE | MMIO_ALLOCBUF);
  if (!file_) return;
  unsigned char h[44];
  std::memcpy(h, "RIFF", 4);
  PutU32(h + 4, 36);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  PutU32(h + 16, 16);
  PutU16(h + 20, WAVE_FORMAT_PCM);  // PCM whatever the format's tag
  PutU16(h + 22, format_.nChannels);
  PutU32(h + 24, format_.nSamplesPerSec);
  PutU32(h + 28, format_.nAvgBytesPerSec);
  PutU16(h + 32, format_.nBlockAlign);
  PutU16(h + 34, format_.wBitsPerSample);
  std::memcpy(h + 36, "data", 4);
  PutU32(h + 40, 0);
  mmioWrite(file_, reinterpret_cast<const char*>(h), sizeof h);
  mode_ = kModeWrite;
}

CSoundFile::~CSoundFile() { Close(); }

long CSoundFile::Write(const char* data, long size) {
  if (mode_ != kModeWrite || !file_) return 0;
  LONG n = mmioWrite(file_, data, static_cast<LONG>(size));
  if (n < 0) n = 0;
  dataBytes_ += static_cast<std::uint32_t>(n);
  return n;
}

void CSoundFile::Close() {
  if (mode_ == kModeWrite && file_) {
    unsigned char v[4];
    PutU32(v, dataBytes_);
    mmioSeek(file_, 40, SEEK_SET);
    mmioWrite(file_, reinterpret_cast<const char*>(v), 4);
    PutU32(v, dataBytes_ + 36);
    mmioSeek(file_, 4, SEEK_SET);
    mmioWrite(file_, reinterpret_cast<const char*>(v), 4);
    dataBytes_ = 0;
    mmioClose(file_, 0);
  } else if (file_) {
    mmioClose(file_, 0);
  }
  file_ = nullptr;
}

}  // namespace mictap
