#pragma once
// The recording file: the suite's 44-byte PCM head (audio/format/wav_file.h), then the samples as
// captured; the sizes in the head are patched when the file is closed.
#include <cstdint>

#include "platform/winmm/mmsystem.h"

namespace mictap {

class CSoundBase {
 public:
  virtual ~CSoundBase() = default;
};

class CSoundFile : public CSoundBase {
 public:
  static constexpr int kModeClosed = 0;
  static constexpr int kModeWrite = 2;

  // Creates (or truncates) the file and writes the header with `format`. `name` is not copied.
  CSoundFile(const char16_t* name, const WAVEFORMATEX& format);
  ~CSoundFile() override;  // closes as Close does

  int Mode() const { return mode_; }
  // Appends sample bytes; returns the number written (fewer on a short write).
  long Write(const char* data, long size);
  // Patches the sizes and closes the file; forgets the handle in every case.
  void Close();
  std::uint32_t DataBytes() const { return dataBytes_; }

 private:
  WAVEFORMATEX format_;
  std::uint32_t dataBytes_ = 0;
  HMMIO file_ = nullptr;
  const char16_t* name_;
  int mode_ = kModeClosed;
};

}  // namespace mictap
