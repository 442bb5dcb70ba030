#pragma once
// The pitch transforms: prepare one syllable's (or one word's) pitch values for evaluation and
// compute the delta and acceleration of a pitch track.
//
// A pitch value of 0 is an unvoiced frame. Frames are indexed from 0 within the buffer in use.
//
// pitch::CParamBuffer holds frames of values in one 16-byte-aligned block: first one record per
// frame (four pointer slots: the frame's static, delta and acceleration values and a spare), then
// frame count x value count floats. A frame's static part has last_static() + 1 values, its delta
// and acceleration parts as many again. The two layouts are pitch::CMFCCBuffer (13 static
// cepstra, 39 values) and pitch::CPitchBuffer (the pitch value, its delta and acceleration); a
// plain CParamBuffer has the cepstral layout. Delta and acceleration windows are 2 frames.
//
// pitch::CTransform owns one buffer of each layout. process_segment cuts the stable voiced part
// out of a segment's pitch values (loaded into the pitch-layout buffer), repairs octave jumps,
// gaps and outliers, smooths it and says whether it is usable; calc_pitch_feature fills the
// delta and acceleration of a whole track.
#include <cstddef>
#include <cstdint>

namespace pitch {

class CParamBuffer {
 public:
  CParamBuffer();
  virtual ~CParamBuffer();
  CParamBuffer(const CParamBuffer&) = delete;
  CParamBuffer& operator=(const CParamBuffer&) = delete;

  // Frees the previous block and lays out n zero-filled frames; false when the block cannot be
  // allocated (the buffer then holds no frames). n = 0 leaves an empty buffer.
  bool alloc_frames(std::size_t n);
  void free_frames();

  // The delta and acceleration parts of frames 0 ... n - 1 (n at most the frame count) from
  // their static parts; neighbours outside [0, n - 1] are the edge frames. Resets the
  // streaming counters, then marks all n frames received and finished.
  void calc_delta(std::size_t n);

  std::size_t frame_count() const { return count_; }
  int last_static() const { return last_static_; }
  int value_count() const { return value_count_; }
  int delta_window() const { return delta_window_; }
  int acc_window() const { return acc_window_; }
  float delta_norm() const { return delta_norm_; }
  float acc_norm() const { return acc_norm_; }
  // The frame's static, delta and acceleration values (no bounds check: i < frame_count()).
  float* static_of(std::size_t i) const { return frames_[i].stat; }
  float* delta_of(std::size_t i) const { return frames_[i].delta; }
  float* acc_of(std::size_t i) const { return frames_[i].acc; }

  // Streaming counters: first frame still kept, frames received, next frame to get its delta,
  // next frame to get its acceleration.
  int first_kept() const { return first_kept_; }
  int received() const { return received_; }
  int next_delta() const { return next_delta_; }
  int next_acc() const { return next_acc_; }

 protected:
  CParamBuffer(int last_static, int value_count, int delta_window, int acc_window);

 private:
  struct frame_rec {
    float* stat;
    float* delta;
    float* acc;
    void* spare;
  };

  frame_rec* frames_ = nullptr;  // the block (records, then values)
  std::size_t count_ = 0;
  int last_static_;
  int value_count_;
  int delta_window_;
  int acc_window_;
  float delta_norm_;
  float acc_norm_;
  int first_kept_ = 0, received_ = 0, next_delta_ = 0, next_acc_ = 0;
};

class CMFCCBuffer : public CParamBuffer {
 public:
  CMFCCBuffer() : CParamBuffer(12, 39, 2, 2) {}
};

class CPitchBuffer : public CParamBuffer {
 public:
  CPitchBuffer() : CParamBuffer(0, 3, 2, 2) {}
};

// What process_segment found, for callers and tests that look closer than the usable flag.
struct segment_info {
  double unvoiced_ratio = 1.0;  // zero frames of the core / its length
  double length_ratio = 0.0;    // core length / segment length
};

class CTransform {
 public:
  CTransform() = default;
  virtual ~CTransform() = default;
  CTransform(const CTransform&) = delete;
  CTransform& operator=(const CTransform&) = delete;

  CMFCCBuffer& mfcc_buffer() { return mfcc_; }
  CPitchBuffer& pitch_buffer() { return pitch_; }

  // begin and end are absolute frame indices of a segment whose pitch values have been loaded
  // as the static values of frames 0 ... end - begin - 1 of the pitch-layout buffer. Replaces
  // [begin, end) by the tone range it keeps (inside the segment), with its values repaired and
  // smoothed in the buffer (frame f at f - old begin). Not usable (false): every value of the
  // kept range is set to 0. A segment of no frames, or one longer than the buffer holds, is not
  // usable and keeps its range.
  bool process_segment(int& begin, int& end, segment_info* info = nullptr);

  // n frames of three floats (pitch, delta, acceleration): fills each frame's delta and
  // acceleration from the pitch values. False (frames untouched) when the buffer cannot be made.
  bool calc_pitch_feature(float* frames, std::size_t n);

  // The absolute frame index of the last segment's first frame.
  int segment_offset() const { return offset_; }

 private:
  CMFCCBuffer mfcc_;
  CPitchBuffer pitch_;
  int offset_ = 0;
};

}  // namespace pitch
