#pragma once
// Pitch tracks of an imitation reading and the comparison of their cadence. A paper's words carry
// the pitch of their frames as text ("pitch", frames "pitch_beg" .. "pitch_end" - 1);
// PitchPreProcess gathers them into one frame track, normalises it (voiced frames into
// [-0.5, 0.5], unvoiced 0; a frame equal to the mean becomes 0 and so counts as unvoiced), marks
// each usable word (dp_message 0, 16 or 128) with its vowel range and vowel phones and smooths the
// pitch inside it. calc_cadence_score compares the student's vowels with the standard's by
// dynamic time warping over pitch offsets -0.5 .. 0.5 and gives the cadence value r1 (0 .. 5) of
// the imitation record. Chosen behaviour: r1 is 0 when no vowel pair was compared or the student
// words have no duration. Papers come from outside: a track longer than k_max_frames is refused
// (set_pitch 40 "非法数据", the track stays empty) and a vowel pair longer than k_max_vowel_frames
// is not warped (as a failed warping: the word's remaining pairs are not taken).
#include <cstdint>
#include <string>
#include <vector>

class paper_info_mgr_i;

namespace scorecalc {

inline constexpr std::uint32_t k_max_frames = 1u << 18;      // 43 minutes at 100 frames a second
inline constexpr std::uint32_t k_max_vowel_frames = 3000u;   // 30 seconds

struct pitch_unit {
  std::string content;
  std::uint32_t beg = 0, end = 0;
  std::vector<pitch_unit> children;
};

// A frame sequence: one row of cols values per frame.
struct frame_matrix {
  int rows = 0, cols = 0;
  std::vector<double> data;

  void create(int r, int c) {
    rows = r;
    cols = c;
    data.assign(static_cast<std::size_t>(r) * static_cast<std::size_t>(c), 0.0);
  }
  double* row(int r) { return data.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols); }
  const double* row(int r) const { return data.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols); }
};

double frame_distance(const double* a, const double* b, int n);
// The total cost of the cheapest warping path of a and b (left, above, diagonal steps; a window
// ratio w > 0 forbids cells off the band): 0, 1002 for different widths, 1501 without a path.
int dtw(const frame_matrix& a, const frame_matrix& b, double w, double* cost);

// In place: values above 800 quartered, voiced values less their mean, scaled into [-0.5, 0.5].
// 0x80000000 for no values.
int pitch_norm_linear(float* values, std::uint32_t n);

class PitchPreProcess;

// The record handed between the imitation steps: the two pitch tracks and r0 .. r5 (r1 the
// cadence, r3 the rhythm).
struct imitate_scores {
  PitchPreProcess* user_pitch_info_ = nullptr;
  PitchPreProcess* std_pitch_info_ = nullptr;
  float r[6] = {};
};

class PitchPreProcess {
 public:
  virtual ~PitchPreProcess() = default;
  // The frame track of the paper (frames up to the last sentence's end_pos). 0, or 40 for a
  // track over k_max_frames.
  virtual int set_pitch(paper_info_mgr_i* paper);
  int pre_process();
  // The word units of the paper, smoothed. 0.
  int set_bound(paper_info_mgr_i* paper);
  void smooth_unit_pitch(pitch_unit* unit);

  const std::vector<float>& pitch() const { return pitch_; }
  std::vector<float>& pitch() { return pitch_; }
  std::uint32_t count() const { return static_cast<std::uint32_t>(pitch_.size()); }
  const std::vector<pitch_unit>& units() const { return units_; }
  std::vector<pitch_unit>& units() { return units_; }

 private:
  std::vector<float> pitch_;
  std::vector<pitch_unit> units_;
};

class UserPitchProc : public PitchPreProcess {};
class StdPitchProc : public PitchPreProcess {};

// The cadence value r1 of the record from the student's paper and the record's two tracks.
// 0x80000000 without a track or with fewer standard than student words; 517 without a paper.
int calc_cadence_score(paper_info_mgr_i* user_paper, imitate_scores* scores);

}  // namespace scorecalc
