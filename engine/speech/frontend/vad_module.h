#pragma once
// The energy voice-activity engine behind vad_ns::vadet: a 16 s sample ring, one log energy per
// 80-sample frame, noise and speech levels from two-means clustering of a 50-frame window, four
// thresholds, a four-state frame classifier and the segment logic that cuts speech pieces with
// lead-in, hang-over and closing margins.
//
// Positions are sample positions from the start of the recording (frames: position / 80); the
// rings are indexed modulo their sizes. Samples that do not fit the ring yet, and a partial
// frame at the end of a block, wait for the next block.
#include <cstdint>
#include <utility>
#include <vector>

namespace vad_ns {

struct speech_piece {
  std::vector<std::int16_t> samples;  // a private copy
  std::int32_t length = 0;
  std::int32_t begin = 0;
  std::int32_t end = 0;
  std::int32_t kind = 0;  // 1 continuation, 2 utterance start, 3 utterance end (closing piece)
};

struct nonspeech_piece {
  std::int32_t length = 0;  // only the length is kept
};

// What the detector shares with its engine: the block being handed over and every result.
struct vadet_store {
  std::vector<std::int16_t> pending;
  std::vector<speech_piece> speech;
  std::vector<nonspeech_piece> nonspeech;
  std::vector<std::pair<std::int32_t, std::int32_t>> endpoints;  // at most one after each emission
  std::int64_t total_samples = 0;
};

class CVadModule {
 public:
  static constexpr int frame_len = 80;
  static constexpr int frame_shift = 80;
  static constexpr int ring_samples = 256000;
  static constexpr int ring_frames = ring_samples / frame_shift;
  static constexpr int window_frames = 50;
  static constexpr int reestimate_frames = 50;
  static constexpr int refill_frames = 50;
  static constexpr int max_passes = 100;
  static constexpr float narrow_gap_db = 7.0f;
  static constexpr float wide_gap_db = 12.0f;
  static constexpr float gain_margin = 0.4f;
  static constexpr int confirm_gap = 2;
  static constexpr int min_speech_frames = 10;
  static constexpr int close_wait = 75;
  static constexpr int lead_frames = 20;
  static constexpr int tail_frames = 10;

  CVadModule() = default;
  virtual ~CVadModule() = default;

  // Allocates both rings and resets: 0, or -1 when they cannot be had.
  virtual int init();
  virtual int release();
  // Start state without reallocating (silence_frames and in_utterance stay).
  virtual int reset();
  virtual int set_param(int, int, int) { return 0; }
  virtual int get_param(int, int, int) { return -1; }
  virtual bool has_input(const vadet_store* store) const { return store && !store->pending.empty(); }
  // Consumes the store's pending block and decides what it makes decidable. 0.
  virtual int process(vadet_store* store);
  virtual int trailing_silence() const { return silence_frames_ * frame_shift + frame_len; }

  // The four thresholds (onset, speech, drop, loud), for tests and diagnostics.
  const float* thresholds() const { return thr_; }
  std::int64_t frames_decided() const { return cur_frame_; }
  std::int64_t frames_framed() const { return frame_count_; }
  std::size_t held_samples() const { return held_.size() - held_used_; }

 private:
  enum { onset = 0, speech = 1, drop = 2, loud = 3 };
  void start_state();
  void ring_write(vadet_store* s, const std::int16_t* x, std::int64_t n);
  void refill_ring(vadet_store* s);
  void compute_energies();
  float energy(std::int64_t frame) const { return energies_[static_cast<std::size_t>(frame % ring_frames)]; }
  void estimate_levels();
  int classify_frame(float e);
  void decide(vadet_store* s, int code);
  void set_boundary(std::int64_t b);
  bool accepted(std::int64_t c, std::int64_t from) const;
  void emit_piece(vadet_store* s, std::int64_t first, std::int64_t last, int kind);
  void push_noise_piece(vadet_store* s);
  void close_utterance(vadet_store* s);
  void reset_classifier();

  std::vector<std::int16_t> ring_;
  std::vector<float> energies_;
  std::int64_t keep_pos_ = 0;
  std::int64_t write_pos_ = 0;
  std::int64_t energy_pos_ = 0;
  std::vector<std::int16_t> held_;
  std::size_t held_used_ = 0;
  std::int64_t frame_count_ = 0;
  std::int64_t cur_frame_ = 0;
  std::int64_t boundary_ = 0;

  float mean_ = 0, lo_ = 0, hi_ = 0, s1_ = 0, s2_ = 0;
  float sums_[4] = {};
  int count_ = 0;
  int count_good_ = 0;
  float thr_[4] = {};
  bool estimated_ = false;
  int decided_since_estimate_ = 0;

  int state_ = 1;
  int prev_state_ = 1;
  int code_ = 0;
  bool loud_ = false;

  bool emitting_ = false;
  bool segment_open_ = false;
  bool closing_ = false;
  bool in_utterance_ = false;
  std::int64_t rise_frame_ = -1;
  std::int64_t onset_frame_ = -1;
  std::int64_t fall_frame_ = -1;
  std::int64_t end_frame_ = -1;
  int silence_frames_ = 0;
};

}  // namespace vad_ns
