#pragma once
// The energy voice-activity detector: fed blocks of 16 kHz 16-bit mono samples (callers hand
// 160-sample blocks), it keeps for its whole life the speech pieces it found (private copies of
// their samples), the lengths of the nonspeech pieces between them and the current speech
// stretch as endpoint pairs of sample positions. One detector per recording: it has no
// operation that starts a new one and no end of input (frames fewer than 50 beyond the last
// boundary are never decided).
//
// The engine decides each block it is given with one sample mean and one re-estimation count, so
// the detector hands it the samples in blocks of 160 (the callers' block size) and keeps a
// shorter remainder for the next call: a recording gives the same result however it is cut.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/framework/if_base.h"
#include "engine/speech/frontend/levels.h"
#include "engine/speech/frontend/vad_module.h"

namespace vad_ns {

class vadet_i {
 public:
  virtual ~vadet_i() = default;
  virtual int process(const void* samples, std::uint32_t bytes) = 0;
  virtual int first_speech_begin() = 0;
  virtual float nonspeech_mean_length() = 0;
  virtual int trailing_silence() = 0;
  virtual int last_speech_end() = 0;
  virtual int last_speech_begin() = 0;
  virtual int copy_endpoints(std::vector<std::pair<int, int>>* out) = 0;
  virtual int speech_frames() = 0;
  virtual double speech_energy(bool variance, std::uint32_t byte_offset, bool db) = 0;
};

class vadet : public vadet_i, public sr::if_base {
 public:
  vadet();
  ~vadet() override;

  static constexpr std::size_t k_block = 160;

  // bytes / 2 samples: 0, or 0x80000000 "FAIL" (with an error line) for no bytes.
  int process(const void* samples, std::uint32_t bytes) override;
  // Begin sample of the first endpoint pair; -1 when none.
  int first_speech_begin() override;
  // Mean length of the longer nonspeech pieces (those at least as long as the mean; the first
  // piece counts a third of its length); 0 when none.
  float nonspeech_mean_length() override;
  int trailing_silence() override;
  int last_speech_end() override;    // 0 when none
  int last_speech_begin() override;  // -1 when none
  int copy_endpoints(std::vector<std::pair<int, int>>* out) override;
  int speech_frames() override;  // speech samples / 160
  // Level of the speech audio from byte_offset on (variance: plain power, else floored); the
  // last computed energy, 0 when none ever was. The accumulators keep every sample they were
  // given, also across calls.
  double speech_energy(bool variance, std::uint32_t byte_offset, bool db) override;

  const vadet_store& store() const { return store_; }
  const CVadModule& engine() const { return engine_; }

 private:
  vadet_store store_;
  std::vector<std::int16_t> carry_;  // samples not yet handed on (fewer than a block after a call)
  CVadModule engine_;
  std::size_t first_uncounted_ = 0;
  std::int64_t speech_total_ = 0;
  level_meter levels_;
  double last_energy_ = 0.0;
};

}  // namespace vad_ns
