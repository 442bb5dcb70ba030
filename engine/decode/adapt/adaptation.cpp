/*
 * Adapts the Gaussian means of a private model copy to audio with known labels, by linear
 * transforms A * mean + b fitted with maximum likelihood. SetModel makes the copy and Initialize
 * then lists its distinct Gaussians in stats_. DoAdaptation aligns frames to labels with a
 * forward-backward pass that adds weighted sums to stats_. An estimate, global or per regression
 * class, turns these sums into equations, solves them and passes the transforms to a matrix
 * resource, to the copy's means or to both. Once it has used the sums it zeroes them, so GetBias
 * has to be called before it.
 */
#include "engine/decode/adapt/adaptation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/decode/adapt/svd.h"
#include "engine/decode/search/search_score.h"
#include "engine/decode/submods/rec_decoder_base.h"
#include "engine/decode/submods/user_hmm_helper.h"
#include "engine/framework/log.h"
#include "engine/framework/unique_stamp.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/acoustic/regression_tree.h"
#include "engine/res/models/matrix_res.h"

namespace adapt {

namespace {

constexpr double LZ = adaptation::k_log_zero;

// Adds two probabilities held as logs. A value at or below LZ stands for probability zero, so the
// other operand comes back unchanged.
double log_add(double a, double b) {
  if (a <= LZ) return b <= LZ ? LZ : b;
  if (b <= LZ) return a;
  return decinvoke::rec_log_add(a, b);
}

// Multiplies two probabilities held as logs. LZ absorbs the other operand; a plain sum could lift
// an impossible path above LZ and make it look possible.
double plus(double a, double b) { return a <= LZ || b <= LZ ? LZ : a + b; }

// The emitting states of a model, the transition a(from, to) (log).
int emitting(const sres::hmm_def* h) { return static_cast<int>(h->state_count) - 2; }
// The matrix is row-major with state_count columns, entry state 0 and exit state state_count - 1
// included. Everything at or below LZ becomes exactly LZ, so the tests in plus and log_add also
// hold for values stored as float.
double trans(const sres::hmm_def* h, int from, int to) {
  const float v = h->transp[static_cast<std::size_t>(from) * h->state_count + static_cast<std::size_t>(to)];
  return v <= static_cast<float>(LZ) ? LZ : v;
}

}  // namespace

void adapt_data::append(const adapt_unit& u) {
  // strnlen stops at the field's size, so a label that fills the whole array without a terminator
  // is still read within bounds.
  labels.emplace_back(u.label, strnlen(u.label, sizeof u.label));
  frames.insert(frames.end(), u.frames.begin(), u.frames.end());
  ++units;
}

// G_i for every output dimension (V matrices of (V+1) x (V+1), lower triangle while
// accumulating), Z (V rows of V+1), and the solution: A (blocks of n x n, row-major each) and b.
struct adaptation::accum {
  int V = 0;
  // Index 0 of a row or column belongs to the bias and index j + 1 to mean component j. With V =
  // 39, G has 39 * 40 * 40 = 62400 values and Z has 39 * 40 = 1560.
  std::vector<float> G, Z, A, b;
  bool solved = false;
  explicit accum(int v)
      : V(v), G(static_cast<std::size_t>(v) * (v + 1) * (v + 1), 0.0f), Z(static_cast<std::size_t>(v) * (v + 1), 0.0f) {}
  float& g(int i, int r, int c) { return G[(static_cast<std::size_t>(i) * (V + 1) + r) * (V + 1) + c]; }
  float& z(int i, int r) { return Z[static_cast<std::size_t>(i) * (V + 1) + r]; }
};

adaptation::adaptation() = default;

adaptation::~adaptation() {
  // Release comes first because it may free the regression tree through copy_, which must still
  // exist then. An own copy is deleted by its unique_ptr afterwards; any other is given back
  // through release_res.
  Release();
  if (own_copy_) copy_ = nullptr;
  else if (copy_) submods::release_res(&copy_);
}

int adaptation::SetModel(sres::hmm_res_i* set, int, int) {
  vek::MutexLock hold(lock_);
  // A failed copy is remembered, so later calls return at once instead of trying again.
  if (copy_failed_ || !set) return -1;
  // The copy is made once. A later call with another set keeps the same copy and name and only
  // fills in the model data again.
  if (!copy_) {
    copy_name_ = "adapt_hmm_" + scom::make_unique_stamp();
    auto* res = dynamic_cast<sres::SRes_Resource*>(set);
    if (res && !res->package()) {
      // A set that no package holds (a tool's own model): the copy is this object's.
      own_copy_ = std::make_unique<sres::hmm_res>();
      own_copy_->set_name(copy_name_.c_str());
      copy_ = own_copy_.get();
    } else if (submods::copy_create_res(set, &copy_, copy_name_.c_str()) != 0 || !copy_) {
      log_error("adaptation::SetModel | the private copy %s could not be made.", copy_name_.c_str());
      copy_ = nullptr;
      copy_failed_ = true;
      return -1;
    }
  }
  sres::hmm_set_head* data = submods::copy_model_data(set, copy_) ? copy_->GetHMMSet() : nullptr;
  if (!data) {
    log_error("adaptation::SetModel | the set has no model data to copy.");
    return -1;
  }
  // The copy starts without a tree. Initialize builds one on the copy itself when classes are
  // wanted.
  data->reg_tree = nullptr;
  // The three streams have equal length and L_ is that length less one. A vec_size of 39 gives L_
  // = 12 and V_ = 39; 40 gives the same, because 40 / 3 is 13 in whole numbers.
  L_ = static_cast<int>(data->vec_size) / 3 - 1;
  V_ = 3 * (L_ + 1);
  return 0;
}

// Replaces the dimension that SetModel derived. It belongs between SetModel and Initialize, since
// Initialize sizes the statistics vectors by V_ and the accumulation writes V_ values into them.
void adaptation::SetDimension(int* L) {
  if (!L) return;
  L_ = *L;
  V_ = 3 * (L_ + 1);
}

int adaptation::Initialize(bool update_each_call, int kind, int blocks, bool global) {
  if (!ready() || V_ <= 0) return -1;
  sres::hmm_set_head* set = copy_->GetHMMSet();
  if (!set || !set->hmms) return -1;
  total_ = 0.0;
  // An occupation of 1.0 is one frame's worth of probability, so a transform needs more than 1000
  // frames' worth behind it.
  threshold_ = 1000.0f;
  update_each_call_ = update_each_call;
  kind_ = kind;
  // The blocks must divide the dimension evenly. With V_ = 39, 3 blocks give matrices of 13 x 13,
  // while 2 blocks fall back to one full 39 x 39 matrix.
  blocks_ = blocks > 0 && V_ % blocks == 0 ? blocks : 1;
  global_ = global;
  if (!global_) {
    sres::reg_tree_params p;
    p.classes = 2;
    p.non_speech = "sil";
    if (copy_->BuildRegressionTree(&p) != 0) return -1;
  }
  stats_.clear();
  std::unordered_set<const sres::hmm_state*> seen;
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
    const sres::hmm_def* hmm = set->hmms[h];
    for (int s = 0; hmm && hmm->states && s < emitting(hmm); ++s) {
      const sres::hmm_state* st = hmm->states[s];
      // Models can share states, and a shared state is visited once.
      if (!st || !seen.insert(st).second) continue;
      for (std::uint32_t m = 0; m < st->mix_count; ++m) {
        gaussian_stats g;
        g.mix = st->mixes[m];
        g.obs.assign(static_cast<std::size_t>(V_), 0.0f);
        g.dev.assign(static_cast<std::size_t>(V_), 0.0f);
        stats_.push_back(std::move(g));
      }
    }
  }
  // Sorting by address is what find_stats needs for its binary search. It also brings equal
  // pointers together, so that unique removes Gaussians reached through several states. Any change
  // that adds records later has to keep this order.
  std::sort(stats_.begin(), stats_.end(), [](const gaussian_stats& a, const gaussian_stats& b) { return a.mix < b.mix; });
  stats_.erase(std::unique(stats_.begin(), stats_.end(),
                           [](const gaussian_stats& a, const gaussian_stats& b) { return a.mix == b.mix; }),
               stats_.end());
  initialised_ = true;
  return 0;
}

int adaptation::Release() {
  streams_.clear();
  stats_.clear();
  stats_.shrink_to_fit();
  total_ = 0.0;
  // Only a class-based Initialize built a tree, so initialised_ and global_ are read here before
  // initialised_ is cleared.
  if (initialised_ && !global_ && copy_) copy_->FreeRegressionTree();
  initialised_ = false;
  return 0;
}

// Binary search by address, null for a Gaussian without a record. The pointer it returns is valid
// until Initialize or Release changes stats_.
gaussian_stats* adaptation::find_stats(const sres::hmm_mix* mix) {
  auto it = std::lower_bound(stats_.begin(), stats_.end(), mix,
                             [](const gaussian_stats& g, const sres::hmm_mix* m) { return g.mix < m; });
  return it != stats_.end() && it->mix == mix ? &*it : nullptr;
}

const gaussian_stats* adaptation::stats_of(const sres::hmm_mix* mix) const {
  return const_cast<adaptation*>(this)->find_stats(mix);
}

double adaptation::mix_log_prob(const sres::hmm_mix* m, int t) const {
  const int S = L_ + 1;
  const float* const* o3 = &streams_[static_cast<std::size_t>(t) * 3];
  // MFCC frames held as one 40-float row (16-byte aligned, the fortieth a fill value against the
  // set's zero fill): the packed distance.
  if (V_ == 39 && o3[0] && o3[1] == o3[0] + 13 && o3[2] == o3[0] + 26 &&
      (reinterpret_cast<std::uintptr_t>(o3[0]) | reinterpret_cast<std::uintptr_t>(m->mean) |
       reinterpret_cast<std::uintptr_t>(m->ivar)) % 16 == 0) {
    float dist = 0.0f;
    gauss_dist40(m->mean, o3[0], &dist, m->ivar);
    return m->term - 0.5 * (m->gconst + dist);
  }
  // The general path: stream k covers positions k * S to k * S + S - 1 of the mean. A missing
  // stream adds nothing to the distance.
  double d = 0.0;
  for (int k = 0; k < 3; ++k) {
    const float* o = streams_[static_cast<std::size_t>(t) * 3 + static_cast<std::size_t>(k)];
    if (!o) continue;
    for (int j = 0; j < S; ++j) {
      const double x = static_cast<double>(o[j]) - m->mean[k * S + j];
      d += x * x * m->ivar[k * S + j];
    }
  }
  return m->term - 0.5 * (m->gconst + d);
}

double adaptation::state_log_prob(const sres::hmm_state* s, int t) const {
  if (!s || s->mix_count == 0) return LZ;
  if (s->mix_count == 1) return mix_log_prob(s->mixes[0], t);
  // ln sum exp over the mixtures from their largest: one exponential a mixture within the
  // log-add's range of the largest, one logarithm a state.
  thread_local std::vector<double> logs;
  // The buffer is kept per thread, so scoring a state does not allocate once it has grown to the
  // largest mixture count.
  logs.resize(s->mix_count);
  double top = LZ;
  for (std::uint32_t m = 0; m < s->mix_count; ++m) top = std::max(top, logs[m] = mix_log_prob(s->mixes[m], t));
  if (top <= LZ) return LZ;
  // Taking out the largest value keeps the exponentials from all underflowing to zero. Its own
  // share is exp(0) = 1, so sum is at least 1 and the logarithm is defined. Mixtures below about
  // 1e-10 of the largest, which is exp(-23.02585), are left out.
  double sum = 0.0;
  for (const double v : logs)
    if (v - top >= -23.02585) sum += std::exp(v - top);
  return top + std::log(sum);
}

int adaptation::DoAdaptation(const std::vector<frame_ref>& frames, const std::vector<std::string>& labels) {
  if (!ready() || !initialised_ || frames.empty() || labels.empty()) return -1;
  sres::hmm_set_head* set = copy_->GetHMMSet();
  // Every label is resolved before anything is aligned, so an unknown label leaves the statistics
  // as they were.
  std::vector<sres::hmm_def*> models;
  for (const std::string& l : labels) {
    sres::hmm_def* h = copy_->GetModelForm() == 3 ? copy_->GetHMMByName(l.c_str()) : sres::FindHMMInSet(set, l.c_str());
    if (!h || h->state_count < 2 || !h->transp) {
      log_error("adaptation::DoAdaptation | the label %s names no model.", l.c_str());
      return -1;
    }
    models.push_back(h);
  }
  const int T = static_cast<int>(frames.size());
  // Three pointers a frame into the caller's data, not copies: the frames must stay in place while
  // align reads them. A stream the frame does not have is null, and the scoring and the
  // accumulation skip it.
  streams_.assign(static_cast<std::size_t>(T) * 3, nullptr);
  for (int t = 0; t < T; ++t)
    for (int k = 0; k < 3; ++k) {
      const frame_ref& f = frames[static_cast<std::size_t>(t)];
      streams_[static_cast<std::size_t>(t) * 3 + k] = f.data && f.streams > k ? f.data + k * f.stream_len : nullptr;
    }
  const int rc = align(models, T);
  if (rc != 0) return rc;
  if (update_each_call_) UpdateModel();
  return 0;
}

// Aligns each label on its own against all the frames, unlike DoAdaptation, which takes its labels
// as one sequence. The bias is subtracted in the caller's frames themselves, so passing the same
// frames and bias again subtracts it twice.
int adaptation::DoBiasAdaptation(const std::vector<frame_ref>& frames, const std::vector<std::string>& labels,
                                 bias_row* bias) {
  if (!ready() || !initialised_ || frames.empty() || labels.empty()) return -1;
  if (bias && bias->values) {
    for (const frame_ref& f : frames) {
      if (!f.data) continue;
      for (int k = 0; k < V_; ++k) {
        // With L_ = 12, component 15 is element 2 of stream 1. The loop ends at the first stream
        // the frame does not have.
        const int stream = f.stream_len > 0 ? k / (L_ + 1) : 0;
        if (stream >= f.streams) break;
        f.data[stream * f.stream_len + k % (L_ + 1)] -= bias->values[k];
      }
    }
  }
  for (const std::string& l : labels) {
    last_ll_ = LZ;
    const int rc = DoAdaptation(frames, {l});
    if (rc != 0) return rc;
    if (last_ll_ <= LZ) return 0;  // too few frames for the model: later labels are not aligned
  }
  return 0;
}

// Runs the forward-backward pass over the label sequence and adds each Gaussian's share of every
// frame to stats_. It returns 0 also when no path fits; last_ll_ then stays LZ and nothing is
// accumulated. On success last_ll_ is the log probability of all frames.
int adaptation::align(const std::vector<sres::hmm_def*>& models, int T) {
  const int Q = static_cast<int>(models.size());
  last_ll_ = LZ;
  last_frames_ = 0;
  // Minimum durations: model q is reachable at frame t from start[q] on and until T - 1 - after[q].
  std::vector<int> start(static_cast<std::size_t>(Q)), after(static_cast<std::size_t>(Q));
  int sum = 0;
  for (int q = 0; q < Q; ++q) {
    start[q] = sum;
    sum += emitting(models[q]);
  }
  // Each emitting state needs at least one frame, so a sequence with more of them than frames has
  // no path.
  if (sum > T) return 0;
  int rest = 0;
  for (int q = Q - 1; q >= 0; --q) {
    after[q] = rest;
    rest += emitting(models[q]);
  }
  std::vector<int> lo(static_cast<std::size_t>(T)), hi(static_cast<std::size_t>(T));
  // hi[t] is the last model that frame t can have reached. With three models of 3 emitting states,
  // start is 0, 3, 6, so hi is 0 at frame 2 and 1 at frame 3.
  for (int t = 0, q = 0; t < T; ++t) {
    while (q + 1 < Q && start[q + 1] <= t) ++q;
    hi[t] = q;
  }
  // lo[t] is the first model that still leaves enough frames for those after it. In the same
  // example after is 6, 3, 0; with T = 10, lo is 0 at frame 3 and 1 at frame 4.
  for (int t = 0; t < T; ++t) {
    int q = 0;
    while (q < Q && T - 1 - t < after[q]) ++q;
    lo[t] = q;
  }
  // Cells of frame t: the states of models lo[t]..hi[t], each model's N states in a row.
  std::vector<int> off(static_cast<std::size_t>(Q) + 1, 0);
  // Three models of 5 states each give offsets 0, 5, 10 and a row of 15 cells.
  for (int q = 0; q < Q; ++q) off[q + 1] = off[q] + static_cast<int>(models[q]->state_count);
  auto in = [&](int t, int q) { return t >= 0 && t < T && q >= 0 && q < Q && q >= lo[t] && q <= hi[t]; };
  const auto cells = static_cast<std::size_t>(off[Q]);
  // The output probabilities per frame and distinct state of the sequence (a state that several
  // labels share is evaluated once a frame).
  std::unordered_map<const sres::hmm_state*, int> state_index;
  std::vector<int> cell_state(cells, -1);
  for (int q = 0; q < Q; ++q)
    for (int j = 1; j <= emitting(models[q]); ++j) {
      const auto at = state_index.emplace(models[q]->states[j - 1], static_cast<int>(state_index.size())).first;
      cell_state[static_cast<std::size_t>(off[q] + j)] = at->second;
    }
  const std::size_t D = state_index.size();
  std::vector<double> beta, bprob;
  try {
    beta.assign(static_cast<std::size_t>(T) * cells, LZ);
    // NaN marks a value still to be computed. LZ could not serve, because it is a valid result.
    bprob.assign(static_cast<std::size_t>(T) * D, std::nan(""));  // not evaluated yet
  } catch (const std::bad_alloc&) {
    return -1;
  }
  auto B = [&](int t, int q, int j) -> double& { return beta[static_cast<std::size_t>(t) * cells + off[q] + j]; };
  auto Bp = [&](int t, int q, int j) -> double {
    double& v = bprob[static_cast<std::size_t>(t) * D + static_cast<std::size_t>(cell_state[static_cast<std::size_t>(off[q] + j)])];
    if (std::isnan(v)) v = state_log_prob(models[q]->states[j - 1], t);
    return v;
  };
  // Backward.
  for (int t = T - 1; t >= 0; --t) {
    // Models run downwards because the exit of q reads the exit of q + 1 at the same frame when
    // that model is skipped.
    for (int q = hi[t]; q >= lo[t]; --q) {
      const sres::hmm_def* h = models[q];
      const int N = static_cast<int>(h->state_count), X = N - 1;
      double& ex = B(t, q, X);
      if (q == Q - 1) {
        // The sequence must end exactly at the last frame, so the last model's exit is open only
        // there.
        ex = t == T - 1 ? 0.0 : LZ;
      } else {
        // skip passes through the next model without using a frame, by its direct transition from
        // entry to exit. next enters that model one frame later. The last frame has no later one,
        // so only skip remains.
        const double skip = in(t, q + 1) ? plus(B(t, q + 1, static_cast<int>(models[q + 1]->state_count) - 1),
                                                trans(models[q + 1], 0, static_cast<int>(models[q + 1]->state_count) - 1))
                                         : LZ;
        const double next = t + 1 < T && in(t + 1, q + 1) ? B(t + 1, q + 1, 0) : LZ;
        ex = t == T - 1 ? skip : log_add(next, skip);
      }
      for (int j = 1; j < X; ++j) {
        // The beta of an emitting state covers the frames after t: either the model is left, or a
        // state k of it takes frame t + 1.
        double v = plus(trans(h, j, X), ex);
        if (t + 1 < T && in(t + 1, q))
          for (int k = 1; k < X; ++k) v = log_add(v, plus(plus(trans(h, j, k), Bp(t + 1, q, k)), B(t + 1, q, k)));
        B(t, q, j) = v;
      }
      // The entry's beta includes the output of frame t itself, unlike the emitting states' betas.
      // This is why next above reads the entry at t + 1 without adding an output probability.
      double en = LZ;
      for (int j = 1; j < X; ++j) en = log_add(en, plus(plus(trans(h, 0, j), Bp(t, q, j)), B(t, q, j)));
      B(t, q, 0) = en;
    }
  }
  // The entry of the first model at frame 0 covers every frame, so its beta is the total that the
  // posteriors below are divided by.
  const double P = in(0, 0) ? B(0, 0, 0) : LZ;
  if (P <= LZ) return 0;
  // Forward with accumulation, each frame's window of models narrowed to those whose best
  // alpha + beta of the previous frame lies within 10 of the total.
  std::vector<double> prev(cells, LZ), cur(cells, LZ), incoming(cells, LZ);
  std::vector<int> wlo(static_cast<std::size_t>(T)), whi(static_cast<std::size_t>(T));
  auto inw = [&](int t, int q) { return t >= 0 && q >= 0 && q < Q && q >= wlo[t] && q <= whi[t]; };
  auto A = [&](std::vector<double>& v, int q, int j) -> double& { return v[off[q] + j]; };
  const int S = L_ + 1;
  for (int t = 0; t < T; ++t) {
    if (t == 0) {
      wlo[0] = lo[0];
      whi[0] = hi[0];
    } else {
      // The best alpha + beta of model q at the previous frame (its entry and emitting states, and
      // the exit of q - 1 when that lies in the previous window).
      auto M = [&](int q) {
        double m = LZ;
        if (inw(t - 1, q))
          for (int j = 0; j < static_cast<int>(models[q]->state_count) - 1; ++j)
            m = std::max(m, plus(A(prev, q, j), B(t - 1, q, j)));
        // Leaving q - 1 at the previous frame means entering q now, so that exit counts as support
        // for q.
        if (q > wlo[t - 1] && inw(t - 1, q - 1)) {
          const int x = static_cast<int>(models[q - 1]->state_count) - 1;
          m = std::max(m, plus(A(prev, q - 1, x), B(t - 1, q - 1, x)));
        }
        return m;
      };
      // The window's upper end moves by at most one model a frame, and the lower end never moves
      // back. Both are then held within lo[t] and hi[t].
      int low = wlo[t - 1], high = std::min(whi[t - 1] + 1, Q - 1);
      while (low < high && P - M(low) > 10.0) ++low;
      low = std::max(low, lo[t]);
      while (low < high && P - M(high) > 10.0) --high;
      high = std::min(high, hi[t]);
      wlo[t] = low;
      whi[t] = high;
    }
    std::fill(cur.begin(), cur.end(), LZ);
    for (int q = wlo[t]; q <= whi[t]; ++q) {
      const sres::hmm_def* h = models[q];
      const int X = static_cast<int>(h->state_count) - 1;
      double en;
      if (t == 0) {
        en = q == 0 ? 0.0
                    : (inw(0, q - 1) ? plus(A(cur, q - 1, 0), trans(models[q - 1], 0,
                                                                   static_cast<int>(models[q - 1]->state_count) - 1))
                                    : LZ);
      } else if (q == 0) {
        en = LZ;
      } else {
        const double from_exit = inw(t - 1, q - 1) ? A(prev, q - 1, static_cast<int>(models[q - 1]->state_count) - 1) : LZ;
        // The skip reads the entry of q - 1 at the same frame, so the models must run upwards
        // here.
        const double skip = q - 1 >= wlo[t] ? plus(A(cur, q - 1, 0), trans(models[q - 1], 0,
                                                                         static_cast<int>(models[q - 1]->state_count) - 1))
                                           : LZ;
        en = log_add(from_exit, skip);
      }
      A(cur, q, 0) = en;
      double ex = LZ;
      for (int j = 1; j < X; ++j) {
        double v = plus(en, trans(h, 0, j));
        if (t > 0 && inw(t - 1, q))
          for (int i = 1; i < X; ++i) v = log_add(v, plus(A(prev, q, i), trans(h, i, j)));
        // The forward value without the output of frame t. It is kept apart because the
        // accumulation below multiplies in the output of one mixture, not that of the whole state.
        incoming[off[q] + j] = v;
        A(cur, q, j) = plus(v, Bp(t, q, j));
        ex = log_add(ex, plus(A(cur, q, j), trans(h, j, X)));
      }
      A(cur, q, X) = ex;
      // Accumulation.
      for (int j = 1; j < X; ++j) {
        const double d = plus(incoming[off[q] + j], B(t, q, j));
        if (d <= LZ) continue;
        const sres::hmm_state* st = h->states[j - 1];
        for (std::uint32_t m = 0; m < st->mix_count; ++m) {
          // The log of the probability that this mixture produced frame t, given all frames:
          // arrival, mixture output and remainder, divided by the total. Small shares are dropped
          // before the lookup and the exponential.
          const double g = d - P + mix_log_prob(st->mixes[m], t);
          if (g <= k_min_log_gamma) continue;
          gaussian_stats* gs = find_stats(st->mixes[m]);
          if (!gs) continue;
          const auto gamma = static_cast<float>(std::exp(g));
          gs->occupation += gamma;
          for (int k = 0; k < 3; ++k) {
            const float* o = streams_[static_cast<std::size_t>(t) * 3 + static_cast<std::size_t>(k)];
            if (!o) continue;
            for (int i = 0; i < S; ++i) gs->obs[static_cast<std::size_t>(k * S + i)] += gamma * o[i];
            // Deviations from the mean are summed for the first stream only, so dev stays zero for
            // the other two and GetBias gives 0 there.
            if (k == 0)
              for (int i = 0; i < S; ++i) gs->dev[static_cast<std::size_t>(i)] += gamma * (o[i] - st->mixes[m]->mean[i]);
          }
          total_ += gamma;
        }
      }
    }
    // The old row becomes cur and is filled with LZ at the next frame, so no value of an earlier
    // frame is left in it.
    std::swap(prev, cur);
  }
  last_ll_ = P;
  last_frames_ = T;
  return 0;
}

// Averages the frames' deviation from the means, each Gaussian weighted by its inverse variance.
// One Gaussian with occupation 4 and a summed deviation of 2 gives 0.5, whatever its variance.
// Components without weight get 0. values must have room for V_ floats.
int adaptation::GetBias(bias_row* bias) {
  if (!bias || !bias->values) return -1;
  for (int k = 0; k < V_; ++k) {
    double num = 0.0, den = 0.0;
    for (const gaussian_stats& g : stats_) {
      if (g.occupation <= 0.0f) continue;
      num += static_cast<double>(g.dev[static_cast<std::size_t>(k)]) * g.mix->ivar[k];
      den += static_cast<double>(g.occupation) * g.mix->ivar[k];
    }
    bias->values[k] = std::fabs(den) < 1e-6 ? 0.0f : static_cast<float>(num / den);
  }
  return 0;
}

// Adds one Gaussian to the equations of every output dimension i. With the mean extended by a
// leading 1, Z's row i gains ivar * obs times that vector, and G's matrix i gains ivar *
// occupation times its product with itself. Only the lower triangle is written, and solve mirrors
// it.
void adaptation::accumulate(accum* acc, const gaussian_stats& g) const {
  if (g.occupation <= 0.0f) return;
  const float* mu = g.mix->mean;
  for (int i = 0; i < V_; ++i) {
    const float iv = g.mix->ivar[i];
    const float s = g.obs[static_cast<std::size_t>(i)];
    acc->z(i, 0) += iv * s;
    for (int j = 0; j < V_; ++j) acc->z(i, j + 1) += iv * s * mu[j];
    const float w = iv * g.occupation;
    acc->g(i, 0, 0) += w;
    for (int j = 0; j < V_; ++j) {
      acc->g(i, j + 1, 0) += w * mu[j];
      for (int k = 0; k <= j; ++k) acc->g(i, j + 1, k + 1) += w * mu[j] * mu[k];
    }
  }
}

// Solves one small linear system per output dimension, whose unknowns are its bias and its row of
// A. The dimension uses only the means of its own block, so blocks reduce the size: 14 unknowns
// instead of 40 with V = 39 and 3 blocks.
void adaptation::solve(accum* acc) const {
  const int V = V_, n = V / blocks_;
  for (int i = 0; i < V; ++i)
    for (int r = 0; r <= V; ++r)
      for (int c = r + 1; c <= V; ++c) acc->g(i, r, c) = acc->g(i, c, r);
  acc->A.assign(static_cast<std::size_t>(blocks_) * n * n, 0.0f);
  acc->b.assign(static_cast<std::size_t>(V), 0.0f);
  std::vector<int> idx(static_cast<std::size_t>(n) + 1);
  std::vector<double> m(static_cast<std::size_t>(n + 1) * (n + 1)), p, rhs(static_cast<std::size_t>(n) + 1);
  for (int c = 0; c < blocks_; ++c) {
    idx[0] = 0;
    // Position 0 picks the bias; the others pick the block's means. Block 1 with n = 13 takes
    // indices 14 to 26.
    for (int j = 0; j < n; ++j) idx[static_cast<std::size_t>(j) + 1] = c * n + j + 1;
    for (int i = c * n; i < c * n + n; ++i) {
      for (int r = 0; r <= n; ++r) {
        rhs[static_cast<std::size_t>(r)] = acc->z(i, idx[static_cast<std::size_t>(r)]);
        for (int s = 0; s <= n; ++s)
          m[static_cast<std::size_t>(r) * (n + 1) + s] = acc->g(i, idx[static_cast<std::size_t>(r)], idx[static_cast<std::size_t>(s)]);
      }
      // Fewer distinct Gaussians than unknowns leave the matrix singular, which a pseudo-inverse
      // can handle and a plain inverse cannot.
      if (!pseudo_inverse(m, n + 1, &p)) continue;
      std::vector<double> w(static_cast<std::size_t>(n) + 1, 0.0);
      for (int r = 0; r <= n; ++r)
        for (int s = 0; s <= n; ++s) w[static_cast<std::size_t>(r)] += p[static_cast<std::size_t>(r) * (n + 1) + s] * rhs[static_cast<std::size_t>(s)];
      acc->b[static_cast<std::size_t>(i)] = static_cast<float>(w[0]);
      for (int j = 0; j < n; ++j)
        acc->A[static_cast<std::size_t>(c) * n * n + static_cast<std::size_t>(i - c * n) * n + j] =
            static_cast<float>(w[static_cast<std::size_t>(j) + 1]);
    }
  }
  acc->solved = true;
}

// The records and their Gaussian pointers stay, so the next DoAdaptation can accumulate without
// another Initialize.
void adaptation::zero_stats() {
  for (gaussian_stats& g : stats_) {
    g.occupation = 0.0f;
    std::fill(g.obs.begin(), g.obs.end(), 0.0f);
    std::fill(g.dev.begin(), g.dev.end(), 0.0f);
  }
}

void adaptation::apply(const accum& acc, sres::hmm_mix* mix) const {
  const int n = V_ / blocks_;
  // Each new component is computed from all old means of its block, so they are copied before the
  // first one is overwritten. A second call would transform the mean again, and callers therefore
  // keep a set of the Gaussians already done.
  std::vector<float> old(mix->mean, mix->mean + V_);
  for (int c = 0; c < blocks_; ++c)
    for (int i = 0; i < n; ++i) {
      double v = acc.b[static_cast<std::size_t>(c * n + i)];
      for (int j = 0; j < n; ++j)
        v += static_cast<double>(acc.A[static_cast<std::size_t>(c) * n * n + static_cast<std::size_t>(i) * n + j]) *
             old[static_cast<std::size_t>(c * n + j)];
      mix->mean[c * n + i] = static_cast<float>(v);
    }
}

std::vector<std::string> adaptation::model_names() const {
  std::vector<std::string> names;
  const sres::hmm_set_head* set = copy_ ? copy_->GetHMMSet() : nullptr;
  for (std::uint32_t h = 0; set && h < set->hmm_count; ++h) names.emplace_back(set->hmms[h]->name);
  return names;
}

int adaptation::add_transform(sres::matrix_res_i* user, const accum& acc, const std::vector<std::string>& names) const {
  const int n = V_ / blocks_;
  std::vector<float*> cells;
  std::vector<sres::matrix_block> blocks(static_cast<std::size_t>(blocks_));
  for (int c = 0; c < blocks_; ++c) {
    // aligned_alloc wants a size that is a multiple of the alignment: 13 * 13 floats are 676
    // bytes, rounded up to 688.
    auto* data = static_cast<float*>(std::aligned_alloc(16, ((static_cast<std::size_t>(n) * n * sizeof(float) + 15) / 16) * 16));
    if (!data) {
      for (float* p : cells) std::free(p);
      return -1;
    }
    // Column by column: value k holds A[k mod n][k div n].
    for (int k = 0; k < n * n; ++k)
      data[k] = acc.A[static_cast<std::size_t>(c) * n * n + static_cast<std::size_t>(k % n) * n + k / n];
    cells.push_back(data);
    blocks[static_cast<std::size_t>(c)] = sres::matrix_block{n, data};
  }
  std::vector<float> bias = acc.b;
  sres::matrix_transform rec{};
  rec.size_hint = 0;
  rec.number = 0;
  rec.block_count = blocks_;
  rec.block_size = global_ ? V_ : n;
  rec.blocks = blocks.data();
  rec.bias = bias.data();
  // These pointers refer to the strings in names and are valid only as long as names is unchanged.
  std::vector<const char*> list;
  for (const std::string& s : names) list.push_back(s.c_str());
  (void)user->AddMatrix(&rec, list.data(), static_cast<int>(list.size()));
  // The matrices are freed as soon as AddMatrix has returned, so it must not keep pointers to
  // them.
  for (float* p : cells) std::free(p);
  return 0;
}

int adaptation::estimate_global(sres::matrix_res_i* user, bool update) {
  if (!std::isfinite(total_)) {
    total_ = 0.0;
    return -1;
  }
  int rc = 0;
  if (threshold_ < total_) {
    accum acc(V_);
    for (const gaussian_stats& g : stats_) accumulate(&acc, g);
    // The first cell sums inverse variance times occupation over all Gaussians for dimension 0, so
    // one infinite or NaN term there shows in it.
    if (!std::isfinite(acc.G[0])) {
      total_ = 0.0;
      return -1;
    }
    // The accumulator already holds everything solve needs, so the sums can be cleared for the
    // next round.
    zero_stats();
    solve(&acc);
    last_a_ = acc.A;
    last_b_ = acc.b;
    if (user) rc = add_transform(user, acc, model_names());
    if (update && user) {
      // The copy takes the resource's transforms through its own update, which also requantises
      // the decoder tables of a quantised form (a direct change of the means left them stale).
      const std::uint32_t form = copy_->GetModelForm();
      const std::map<std::string, int>* every_model = nullptr;
      if (rc == 0 && !copy_->Updata_HMMSet(static_cast<void*>(user), form == 3 || form == 4, every_model)) rc = -1;
    } else if (update) {
      const sres::hmm_set_head* set = copy_->GetHMMSet();
      // Models can share Gaussians; the set makes sure each mean is transformed once.
      std::unordered_set<sres::hmm_mix*> done;
      for (std::uint32_t h = 0; set && h < set->hmm_count; ++h) {
        const sres::hmm_def* hmm = set->hmms[h];
        // The toneless tone model keeps its means when the copy itself is updated.
        if (!user && std::strcmp(hmm->name, "TONE0") == 0) continue;
        for (int s = 0; hmm->states && s < emitting(hmm); ++s)
          for (std::uint32_t m = 0; m < hmm->states[s]->mix_count; ++m)
            if (done.insert(hmm->states[s]->mixes[m]).second) apply(acc, hmm->states[s]->mixes[m]);
      }
    }
  }
  total_ = 0.0;
  return rc;
}

// The regression classes: per node its occupation, accumulators when it qualifies, and its
// member Gaussians (with their models' names).
struct adaptation::tree_state {
  struct node_info {
    double occupation = 0.0;
    std::unique_ptr<accum> acc;
    std::vector<std::pair<std::string, sres::hmm_mix*>> members;
  };
  std::map<const sres::reg_node*, node_info> info;
  std::vector<const sres::reg_node*> order;  // children before parents
  std::unordered_map<const sres::hmm_mix*, const sres::reg_node*> class_of;
  // Visits both children before their parent, so a single pass over order can add up occupations
  // from the leaves to the root.
  void walk(const sres::reg_node* n) {
    if (!n) return;
    walk(n->left);
    walk(n->right);
    order.push_back(n);
  }
};

int adaptation::estimate_tree(sres::matrix_res_i* user, bool update) {
  const sres::hmm_set_head* set = copy_->GetHMMSet();
  const auto* root = set ? static_cast<const sres::reg_node*>(set->reg_tree) : nullptr;
  if (!root) {
    log_error("adaptation::Get_transform_matrix | the copy has no regression tree.");
    total_ = 0.0;
    return -1;
  }
  tree_state ts;
  ts.walk(root);
  const double thr = threshold_;
  // A second estimate on the same copy starts from unused Gaussians.
  for (gaussian_stats& g : stats_) g.mix->flag = 0;
  for (const sres::reg_node* n : ts.order) {
    tree_state::node_info& ni = ts.info[n];
    std::unordered_set<const sres::hmm_mix*> seen;
    for (const sres::gauss_node* g = n->cluster ? n->cluster->list : nullptr; g; g = g->next) {
      if (!g->mix || !seen.insert(g->mix).second) continue;
      ni.members.emplace_back(g->hmm_name ? g->hmm_name : "", g->mix);
      ts.class_of[g->mix] = n;
      if (const gaussian_stats* gs = find_stats(g->mix)) ni.occupation += gs->occupation;
    }
    // The children's totals are final by now because of the order, so a node's occupation covers
    // its whole subtree.
    if (n->left) ni.occupation += ts.info[n->left].occupation;
    if (n->right) ni.occupation += ts.info[n->right].occupation;
  }
  for (const sres::reg_node* n : ts.order) {
    tree_state::node_info& ni = ts.info[n];
    const bool leaf = !n->left && !n->right;
    // A node gets its own transform when it has enough data and is a leaf or has a child with too
    // little. With a threshold of 1000, a root of 1500 over leaves of 1200 and 300 qualifies for
    // the sake of the second leaf, and the first leaf qualifies by itself.
    const bool child_low = (n->left && ts.info[n->left].occupation <= thr) || (n->right && ts.info[n->right].occupation <= thr);
    if (!(ni.occupation > thr && (leaf || child_low))) continue;
    ni.acc = std::make_unique<accum>(V_);
    // Every not yet used Gaussian of the subtree.
    std::vector<const sres::reg_node*> stack{n};
    while (!stack.empty()) {
      const sres::reg_node* x = stack.back();
      stack.pop_back();
      for (auto& [name, mix] : ts.info[x].members) {
        gaussian_stats* gs = find_stats(mix);
        if (!gs || mix->flag || gs->occupation <= 0.0f) continue;
        // The flag lets a Gaussian enter one accumulator only. As children come first, the lowest
        // qualifying node claims it.
        mix->flag = 1;
        accumulate(ni.acc.get(), *gs);
      }
      if (x->left) stack.push_back(x->left);
      if (x->right) stack.push_back(x->right);
    }
  }
  // Clearing has to wait until every accumulator is filled, because they all read the same
  // records.
  zero_stats();
  for (const sres::reg_node* n : ts.order)
    if (ts.info[n].acc) solve(ts.info[n].acc.get());
  // Climbs from a class to the nearest node with enough occupation, itself included. In the
  // example above the leaf with 300 ends at the root. The result is null when even the root has
  // too little.
  auto carrier = [&](const sres::reg_node* n) -> const sres::reg_node* {
    for (; n; n = n->parent)
      if (ts.info[n].occupation > thr) return n;
    return nullptr;
  };
  if (user) {
    for (const sres::reg_node* n : ts.order) {
      const tree_state::node_info& ni = ts.info[n];
      if (ni.members.empty()) continue;
      const sres::reg_node* c = carrier(n);
      // A node with enough data whose children also have enough gets no accumulator, so finding a
      // carrier does not prove there is a transform.
      if (!c || !ts.info[c].acc) continue;
      std::vector<std::string> names;
      // Only neighbouring repeats are dropped, so a model whose Gaussians are scattered through
      // the list can appear more than once.
      for (const auto& m : ni.members)
        if (names.empty() || names.back() != m.first) names.push_back(m.first);
      add_transform(user, *ts.info[c].acc, names);
    }
  }
  total_ = 0.0;
  if (update) {
    std::unordered_set<sres::hmm_mix*> done;
    for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
      const sres::hmm_def* hmm = set->hmms[h];
      for (int s = 0; hmm->states && s < emitting(hmm); ++s)
        for (std::uint32_t m = 0; m < hmm->states[s]->mix_count; ++m) {
          sres::hmm_mix* mix = hmm->states[s]->mixes[m];
          if (!done.insert(mix).second) continue;
          const auto it = ts.class_of.find(mix);
          // Gaussians outside the tree, or without a transform above them, keep their means.
          const sres::reg_node* c = it == ts.class_of.end() ? nullptr : carrier(it->second);
          if (c && ts.info[c].acc) apply(*ts.info[c].acc, mix);
        }
    }
  }
  return 0;
}

// Adds the transforms to the caller's resource, which must already exist. The copy's own means
// change only when update_model_ is set.
int adaptation::Get_transform_matrix(sres::matrix_res_i** user) {
  if (!ready() || !initialised_ || !user || !*user) return -1;
  return global_ ? estimate_global(*user, update_model_) : estimate_tree(*user, update_model_);
}

// Estimates without a resource, so the transforms go straight into the means of the private copy.
int adaptation::UpdateModel() {
  if (!ready() || !initialised_) return -1;
  if (global_) estimate_global(nullptr, true);
  else estimate_tree(nullptr, true);
  return 0;
}

int adaptation::WriteModel(const char* path) {
  if (!ready() || !path) return -1;
  return copy_->SaveToBinaryFile(path, true, false) == 0 ? 0 : -1;
}

int adaptation::GetModel(sres::hmm_set_head** data, int* form) {
  if (!ready() || !data) return -1;
  *data = copy_->CloneHMMSet();
  // The form is reported even when cloning fails and the call returns -1.
  if (form) *form = static_cast<int>(copy_->GetModelForm());
  return *data ? 0 : -1;
}

}  // namespace adapt
