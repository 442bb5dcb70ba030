#pragma once
// The judge of one word's pitch movement for the rising-tone check: the word's frames copied from
// the item's pitch track (reader "rising_tone", opened and closed per word), cleaned into one
// contour (zeros trimmed at both ends, voiced runs cut at jumps over 50, short pieces padded to 4
// values when there is no long one, pieces joined with octave correction where that makes the
// curve smoother, three-point smoothing), seven named slope and variance features, min-max
// scaling to [-1, 1] with the bounds stored in the SVM model, and the model's decision (>= 0:
// rising).
//
// Frames are read only while the track holds them (the others stay 0 and are trimmed). A word
// without frames is not judged (its segments and contour are cleared). A word whose contour has
// no voiced segment or fewer than 3 values is judged "not rising" when the track covers all its
// frames, else not judged. A feature whose model maximum equals its minimum scales to 0.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/checks/detectcalc/paper_access.h"
#include "engine/data/data_buffer.h"

class paper_info_mgr_i;
namespace sres {
class svm_res_i;
}

namespace detectcalc {

// Values covering the positions first ... last of the trimmed pitch values.
struct pitch_segment {
  std::vector<float> values;
  int first = 0, last = 0;
};

// Merge of two segments: the earlier's values, the straight line over a gap, the later's values.
// Overlapping segments give an empty result and 0x80000000 "FAIL".
int merge_segments(const pitch_segment& x, const pitch_segment& y, pitch_segment* out);
// The sum of |second differences| of at least 3 values (0 otherwise).
float contour_cost(const std::vector<float>& v);
// Octave correction of s against the reference r (either may be scaled); 0x80000000 "FAIL" and
// nothing changed when a mean is not above 0.
int octave_correct(pitch_segment* s, pitch_segment* r);
// Least-squares line of v against the position: 0, or 0x80000000 "FAIL" below 3 values.
struct line_fit {
  float slope = 0.0f, intercept = 0.0f, mean_square = 0.0f;
};
int fit_line(const float* v, std::size_t m, line_fit* out);

class rising_tone_check {
 public:
  virtual ~rising_tone_check() = default;

  // Clears the verdict (1), the failed flag, the syllable bounds, the values, the features and
  // the four inputs.
  void reset();
  void set_inputs(data_buffer<float>* pitch, sres::svm_res_i* model, paper_info_mgr_i* rec, DOMElement* word);

  int process();
  int set_pitch();
  int pitch_precess();
  int extract_ftr();
  int check();

  // 1 rising, -1 not rising; meaningful when judged().
  int verdict() const { return verdict_; }
  bool judged() const { return judged_; }
  bool failed() const { return failed_; }
  const std::vector<float>& values() const { return values_; }
  int contour_start() const { return contour_start_; }
  int contour_length() const { return contour_length_; }
  const std::vector<pitch_segment>& segments() const { return segments_; }
  const pitch_segment& contour() const { return contour_; }
  const std::map<std::string, float>& features() const { return features_; }
  // The scaled features check handed to the model, in the model's order.
  const std::vector<float>& sample() const { return sample_; }
  int syll_start() const { return syll_start_; }
  int syll_end() const { return syll_end_; }

  // For tests and the model fitter: the word's pitch values and last syllable as set_pitch would
  // leave them.
  void set_values(std::vector<float> values, int syll_start, int syll_end, bool covered = true);
  // For the model fitter's tests: the features as extract_ftr would leave them.
  void set_features(std::map<std::string, float> features) { features_ = std::move(features); }

 private:
  data_buffer<float>* pitch_ = nullptr;
  sres::svm_res_i* model_ = nullptr;
  paper_info_mgr_i* rec_ = nullptr;
  DOMElement* word_ = nullptr;
  std::vector<float> values_;
  int contour_start_ = 0, contour_length_ = 0;
  std::vector<pitch_segment> segments_;
  std::map<std::string, float> features_;
  std::vector<float> sample_;
  int verdict_ = 1;
  bool failed_ = false;
  bool judged_ = true;
  bool covered_ = true;  // every frame of the word was in the track
  pitch_segment contour_;
  int syll_start_ = 0, syll_end_ = 0;
};

}  // namespace detectcalc
