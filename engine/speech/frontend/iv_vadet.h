#pragma once
// One detection of the voice-activity library voxgate (vad_ns::voxgate_iv_lib): fed blocks of
// 16 kHz 16-bit mono audio (the last one flagged), it keeps what the library reports: the speech
// state of every 10 ms frame turned into speech segments (pairs of frame numbers, both
// included), the speech audio the library hands back (private copies, in the order read) and the
// counters its users ask for. It answers the queries of the energy detector (vad_ns::vadet) in the
// same order, in frame numbers.
//
// One detector per recording: init once (the library's instance made and started), process
// every block, query, destroy (the instance stopped and destroyed). A detector is used by one
// thread; detectors of several threads share the binding's engine.
//
// With the library not loaded or an entry point missing, init and process answer 48
// "加载模块失败" with one line each and never call the library.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/framework/if_base.h"
#include "engine/quality/voxgate_api.h"
#include "engine/speech/frontend/levels.h"

namespace vad_ns {

class voxgate_iv_lib;

class iv_vadet_i {
 public:
  virtual ~iv_vadet_i() = default;
  virtual int init(const char* params) = 0;
  virtual int process(const void* data, std::uint32_t bytes, bool last) = 0;
  virtual int first_speech_begin() = 0;
  virtual double nonspeech_mean_length() = 0;
  virtual int trailing_silence() = 0;
  virtual int last_speech_end() = 0;
  virtual int last_speech_begin() = 0;
  virtual int copy_endpoints(std::vector<std::pair<int, int>>* out) = 0;
  virtual int speech_frames() = 0;
  virtual double speech_energy(bool variance, std::uint32_t byte_offset, bool db) = 0;
  virtual int last_piece_status() = 0;
  virtual int open_segment(int* begin, int* end) = 0;
};

class iv_vadet : public iv_vadet_i, public sr::if_base {
 public:
  static constexpr std::uint32_t k_read_bytes = 1024000;
  static constexpr std::uint32_t k_frame_bytes = 320;

  // Over the process's binding, or over lib (tests).
  iv_vadet();
  explicit iv_vadet(voxgate_iv_lib* lib);
  // Frees the read buffer and the pieces, stops and destroys the library's instance.
  ~iv_vadet() override;
  iv_vadet(const iv_vadet&) = delete;
  iv_vadet& operator=(const iv_vadet&) = delete;

  // The library's instance with params (null: the binding's configuration text), started; the
  // read buffer allocated. The creation's code (logged) or the start's code; 48 without library.
  int init(const char* params) override;
  // Writes the block (status 0 first, 1 further, 2 last), collects the new frame states while the
  // library answers 0 (101, the end of the stream, closes speech still on), then drains both
  // audio stores. The last nonspeech read's code; 0x80000000 "FAIL" for no bytes; 48 without
  // library.
  int process(const void* data, std::uint32_t bytes, bool last) override;
  // Begin of the first segment; without one, the open segment's begin when not 0; else -1.
  int first_speech_begin() override;
  double nonspeech_mean_length() override { return 0.0; }
  // Without segments the last silent frame; else the last silent frame minus the last segment's
  // end when it lies beyond that end and the open segment's begin; else 0.
  int trailing_silence() override;
  int last_speech_end() override;    // -1 when none
  int last_speech_begin() override;  // -1 when none
  // Replaces *out by the segments; leaves it when there is none. 0.
  int copy_endpoints(std::vector<std::pair<int, int>>* out) override;
  int speech_frames() override;  // speech bytes read / 320
  // The level of the speech audio read from byte_offset on (vad_ns::speech_energy_of over the
  // pieces); the last computed energy, 0 when none ever was.
  double speech_energy(bool variance, std::uint32_t byte_offset, bool db) override;
  int last_piece_status() override;  // -1 when none
  // The speech run still open (begin, next frame - 1), (0, 0) when none or when it is already
  // closed as the last segment. 0.
  int open_segment(int* begin, int* end) override;

  const std::vector<std::pair<int, int>>& segments() const { return segments_; }
  // The speech audio read, piece by piece in reading order.
  std::vector<energy_piece> speech_pieces() const;
  std::int64_t speech_bytes() const { return speech_bytes_; }
  int next_frame() const { return next_frame_; }
  // The record the last write filled (the library's report; not interpreted).
  const scVoxWriteResult& write_record() const { return write_status_; }

 private:
  struct piece {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t length = 0;
    std::int32_t position = 0;
    std::int32_t status = 0;
  };
  // Whether every entry point the detector calls is bound (else logs for op and is false).
  bool library_ready(const char* op) const;
  void close_open_segment();

  voxgate_iv_lib* lib_;
  scVoxInstance instance_ = nullptr;
  scVoxAudioChunk block_{nullptr, 0, 0, 0};
  std::int32_t next_status_ = 0;
  scVoxWriteResult write_status_{0, 0, 0};
  std::unique_ptr<std::uint8_t[]> read_buffer_;
  scVoxReadBuffer speech_read_{nullptr, 0, 0, 0};
  scVoxReadBuffer nonspeech_read_{nullptr, 0, 0, 0};
  std::vector<piece> speech_;
  std::int16_t state_ = 0;
  std::int16_t previous_state_ = 0;
  int next_frame_ = 0;
  std::vector<std::pair<int, int>> segments_;
  int open_begin_ = 0;
  int open_end_ = 0;
  std::int64_t speech_bytes_ = 0;
  int last_silent_frame_ = 0;
  level_meter levels_;
  double last_energy_ = 0.0;
};

}  // namespace vad_ns
