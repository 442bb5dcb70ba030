#pragma once
// The speaker-adaptation engine of the decoding module: a private copy of an HMM set (acoustic or
// tone models), the log-domain Baum-Welch alignment of labelled frame sequences against the models
// of their labels, per-Gaussian statistics (occupation, weighted observation sums, weighted static
// deviations from the mean), and from them either MLLR mean transforms (mu' = A mu + b; one for
// the whole set, or one per regression class of the copy's two-class tree) added to a matrix
// resource or applied to the copy, or a per-dimension feature bias (the tone evaluation's pitch
// offset). The adaptation and tone-evaluation sub-modules each own one; refalign's --mllr drives
// one over a single recording.
//
// Calling order: SetModel, Initialize, SetOccThreshold, DoAdaptation or DoBiasAdaptation for each
// record, Get_transform_matrix or GetBias, Release; then again from SetModel.
//
// Feature layout: three streams (static, delta, acceleration) of S = L + 1 values, V = 3 S in all,
// stream after stream; means and inverse variances in the same order. The private copy is a
// run-time resource of the given set's package named "adapt_hmm_<unique stamp>" (two engines of
// one instance making copies in the same millisecond get different names), released by the
// destructor; a set that no package holds (a tool's own model) gets a copy the object owns. One object serves one sub-module on the engine instance's worker thread; SetModel
// holds the object's lock while it copies.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/framework/if_base.h"
#include "platform/base/mutex.h"

namespace sres {
class hmm_res;
class hmm_res_i;
class matrix_res_i;
struct hmm_mix;
struct hmm_state;
struct hmm_def;
struct hmm_set_head;
}  // namespace sres

namespace adapt {

// A frame as the lists hold it: its floats, the number of streams present and the stream length.
// Stream k starts k x stream_len floats after data and is absent when streams <= k.
struct frame_ref {
  float* data = nullptr;
  std::int32_t streams = 0;
  std::int32_t stream_len = 0;
};

// A labelled segment: the label and its frames in time order.
struct adapt_unit {
  char label[64] = {};
  std::vector<frame_ref> frames;
};

// The record the alignment takes: the labels in order (the model sequence), the units appended
// and all their frames (the observation sequence).
struct adapt_data {
  std::vector<std::string> labels;
  std::int32_t units = 0;
  std::vector<frame_ref> frames;
  void append(const adapt_unit& u);
};

// A one-row float matrix record: at least V values.
struct bias_row {
  float* values = nullptr;
  std::int32_t rows = 1;
  std::int32_t columns = 0;
};

// One Gaussian's statistics.
struct gaussian_stats {
  sres::hmm_mix* mix = nullptr;
  float occupation = 0.0f;
  std::vector<float> obs;  // V: sum of gamma o
  std::vector<float> dev;  // V, the first S filled: sum of gamma (o_static - mu_static)
};

class adaptation_i : public sr::if_base {
 public:
  virtual int Initialize(bool update_each_call, int kind, int blocks, bool global) = 0;          // 1
  virtual int Release() = 0;                                                                     // 2
  virtual int SetModel(sres::hmm_res_i* set, int, int) = 0;                                      // 3
  virtual int DoAdaptation(const std::vector<frame_ref>& frames, const std::vector<std::string>& labels) = 0;  // 4
  virtual int UpdateModel() = 0;                                                                 // 5
  virtual int WriteModel(const char* path) = 0;                                                  // 6
  virtual int GetModel(sres::hmm_set_head** data, int* form) = 0;                                // 7
  virtual void SetDimension(int* L) = 0;                                                         // 8
  virtual int Get_transform_matrix(sres::matrix_res_i** user) = 0;                               // 9
  virtual int DoBiasAdaptation(const std::vector<frame_ref>& frames, const std::vector<std::string>& labels,
                               bias_row* bias) = 0;                                              // 10
  virtual int GetBias(bias_row* bias) = 0;                                                       // 11
  virtual void SetOccThreshold(float threshold) = 0;                                             // 12
  virtual void SetUpdateModel(bool update) = 0;                                                  // 13
};

class adaptation final : public adaptation_i {
 public:
  static constexpr double k_log_zero = -1e10;
  // A Gaussian whose log occupation falls below this is not accumulated.
  static constexpr double k_min_log_gamma = -10.0;

  adaptation();
  ~adaptation() override;
  adaptation(const adaptation&) = delete;
  adaptation& operator=(const adaptation&) = delete;

  // 0; -1 without a set or statistics table (allocation).
  int Initialize(bool update_each_call, int kind, int blocks, bool global) override;
  int Release() override;
  // 0; -1 when the private copy cannot be made (the set's package makes none, the set has no
  // model data); after a copy that could not be made every later call answers -1.
  int SetModel(sres::hmm_res_i* set, int, int) override;
  // 0 (also when the frames are too few for the labels' minimum durations: nothing is added);
  // -1 for an empty list, a label that names no model (before any pass) or no Initialize.
  int DoAdaptation(const std::vector<frame_ref>& frames, const std::vector<std::string>& labels) override;
  int DoAdaptation(const adapt_data& data) { return DoAdaptation(data.frames, data.labels); }
  int UpdateModel() override;
  int WriteModel(const char* path) override;
  int GetModel(sres::hmm_set_head** data, int* form) override;
  void SetDimension(int* L) override;
  // Global mode: with the total occupation above the threshold, one transform for every model of
  // the copy; tree mode: one per qualifying regression class. 0, or -1 (statistics reset, nothing
  // written) when the occupation or the first accumulator is not finite or without a matrix.
  int Get_transform_matrix(sres::matrix_res_i** user) override;
  // Subtracts the bias from every value k < V of the stored frames (they stay shifted), then
  // aligns every label on its own against all the frames.
  int DoBiasAdaptation(const std::vector<frame_ref>& frames, const std::vector<std::string>& labels,
                       bias_row* bias) override;
  int GetBias(bias_row* bias) override;
  void SetOccThreshold(float threshold) override { threshold_ = threshold; }
  void SetUpdateModel(bool update) override { update_model_ = update; }

  // Read access (tests, refalign).
  sres::hmm_res_i* model() const { return copy_; }
  const std::string& model_name() const { return copy_name_; }
  double total_occupation() const { return total_; }
  int vector_size() const { return V_; }
  const gaussian_stats* stats_of(const sres::hmm_mix* mix) const;
  // The log likelihood of the last alignment (log zero when none ran), and its frames.
  double last_log_likelihood() const { return last_ll_; }
  int last_frames() const { return last_frames_; }
  // The last estimated transform (A row-major V x V over the blocks, b), for tests.
  const std::vector<float>& last_a() const { return last_a_; }
  const std::vector<float>& last_b() const { return last_b_; }

 private:
  struct accum;
  struct tree_state;
  int align(const std::vector<sres::hmm_def*>& models, int T);
  double mix_log_prob(const sres::hmm_mix* m, int t) const;
  double state_log_prob(const sres::hmm_state* s, int t) const;
  gaussian_stats* find_stats(const sres::hmm_mix* mix);
  void accumulate(accum* acc, const gaussian_stats& g) const;
  void solve(accum* acc) const;
  void zero_stats();
  void apply(const accum& acc, sres::hmm_mix* mix) const;
  int add_transform(sres::matrix_res_i* user, const accum& acc, const std::vector<std::string>& names) const;
  int estimate_global(sres::matrix_res_i* user, bool update);
  int estimate_tree(sres::matrix_res_i* user, bool update);
  std::vector<std::string> model_names() const;
  bool ready() const { return copy_ && !copy_failed_; }

  int L_ = 12, V_ = 39;
  int blocks_ = 1, kind_ = 1;
  bool update_each_call_ = false, global_ = true;
  bool initialised_ = false;
  sres::hmm_res_i* copy_ = nullptr;
  std::unique_ptr<sres::hmm_res> own_copy_ GUARDED_BY(lock_);  // for a set that no package holds
  std::string copy_name_ GUARDED_BY(lock_);
  bool copy_failed_ = false;
  // The current call: three stream pointers per frame.
  std::vector<const float*> streams_;
  std::vector<gaussian_stats> stats_;  // sorted by Gaussian
  double total_ = 0.0;
  float threshold_ = 1000.0f;
  bool update_model_ = true;
  double last_ll_ = k_log_zero;
  int last_frames_ = 0;
  std::vector<float> last_a_, last_b_;
  vek::Mutex lock_;
};

}  // namespace adapt
