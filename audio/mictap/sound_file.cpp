#include "audio/mictap/sound_file.h"

#include <cstdio>

#include "audio/format/wav_file.h"

namespace mictap {

CSoundFile::CSoundFile(const char16_t* name, const WAVEFORMATEX& format) : format_(format), name_(name) {
  file_ = mmioOpenW(name_, nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE | MMIO_ALLOCBUF);
  if (!file_) return;
  // PCM whatever the format's tag; the sizes are patched on close.
  const audio::PcmHead h = audio::MakePcmHead({format_.nChannels, format_.nSamplesPerSec, format_.wBitsPerSample}, 0);
  mmioWrite(file_, reinterpret_cast<const char*>(h.data()), static_cast<LONG>(h.size()));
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
    std::uint8_t v[4];
    audio::PutLe(v, dataBytes_, 4);
    mmioSeek(file_, static_cast<LONG>(audio::kDataSizeAt), SEEK_SET);
    mmioWrite(file_, reinterpret_cast<const char*>(v), 4);
    audio::PutLe(v, audio::RiffSizeFor(dataBytes_), 4);
    mmioSeek(file_, static_cast<LONG>(audio::kRiffSizeAt), SEEK_SET);
    mmioWrite(file_, reinterpret_cast<const char*>(v), 4);
    dataBytes_ = 0;
    mmioClose(file_, 0);
  } else if (file_) {
    mmioClose(file_, 0);
  }
  file_ = nullptr;
}

}  // namespace mictap
