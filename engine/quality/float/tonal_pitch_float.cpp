/*
 * Tracks pitch by collecting autocorrelation peaks as candidates for each frame and then choosing
 * one per frame with a dynamic-programming path over many frames. Samples enter a sliding buffer,
 * analysis writes candidate records into pooled blocks, and once enough undecided frames have
 * gathered the path picks candidates and the results go to the regression stage. The transform
 * buffers belong to the borrowed spectral tables and are overwritten by each analysis. Finish must
 * follow the last samples to deliver the waiting frames, and reset starts a new signal while
 * keeping the blocks.
 */
#include "engine/quality/float/tonal_pitch_float.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/format/audio_format.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/tonal_signal.h"

namespace tonal {
namespace {

constexpr double fp_pi = 3.14159265358979323846;
constexpr double fp_rate = audio::kSpeechRate;
constexpr double fp_floor = 60, fp_ceiling = 600;
constexpr double fp_silence = 0.03, fp_voicing = 0.45;
constexpr double fp_octave_cost = 0.01, fp_jump_cost = 0.35, fp_vu_cost = 0.14;
constexpr double fp_global_peak = 0.9;
constexpr int fp_depth = 30;
constexpr int fp_centre = fpitch_window / 2;                            // 275
constexpr int fp_half_period = static_cast<int>(fp_rate / fp_floor) / 2 + 1;  // 134
constexpr int fp_max_lag = std::min(fpitch_window, fpitch_window / 3 + 2);    // 185
constexpr int fp_path_room = 128;

double fp_log2(double v) { return std::log(v) / std::log(2.0); }

// The autocorrelation of the zero-padded 1024 values in in1024 into out (m = 0 ... 549).
void fp_autocorrelation(spectral_tables* t, double* out) {
  fftwf_execute(t->forward1024);
  // Replacing the spectrum by its power makes the inverse transform yield the autocorrelation.
  // With 550 values in 1024 points, lags up to 474 are free of wrap-around, which covers the lags
  // searched for pitch. The transform's scale factor remains and cancels when callers divide by
  // lag 0.
  for (int k = 0; k <= fpitch_fft / 2; ++k) {
    const float re = t->out1024[k][0], im = t->out1024[k][1];
    t->out1024[k][0] = re * re + im * im;
    t->out1024[k][1] = 0;
  }
  fftwf_execute(t->inverse1024);
  for (int m = 0; m < fpitch_window; ++m) out[m] = t->back1024[m];
}

// A larger result means a stronger candidate, and higher frequencies gain slightly: 240 Hz gets
// 0.01 * 2 = 0.02 on top of its strength. The frequency must be above 0, so candidate 0 is left
// out of the comparison.
double fp_weakness(const fpitch_candidate& c) { return c.strength - fp_octave_cost * fp_log2(fp_floor / c.freq); }

void fp_analyse(float_pitch* f, fpitch_record* rec) {
  double x[fpitch_window];
  const float* in = f->ring + f->read;
  for (int i = 0; i < fpitch_window; ++i) x[i] = in[i];
  if (f->high_pass) {
    // y = 0.9726 x - 1.9452 x1 + 0.9726 x2 + 1.9445 y1 - 0.946 y2, state from the previous frame.
    double x1 = f->hp_started ? f->hp_x1 : 0, x2 = f->hp_started ? f->hp_x2 : 0;
    double y1 = f->hp_started ? f->hp_y1 : 0, y2 = f->hp_started ? f->hp_y2 : 0;
    for (double& v : x) {
      const double y = 0.9726 * v - 1.9452 * x1 + 0.9726 * x2 + 1.9445 * y1 - 0.946 * y2;
      x2 = x1, x1 = v, y2 = y1, y1 = y;
      v = y;
    }
    f->hp_x1 = x1, f->hp_x2 = x2, f->hp_y1 = y1, f->hp_y2 = y2, f->hp_started = true;
  }
  double mean = 0;
  // Covers samples 9 to 540, about one period of the 60 Hz floor on each side of the centre.
  for (int i = fp_centre - 266; i <= fp_centre + 265; ++i) mean += x[i];
  mean /= 532;
  float* buf = f->spectral->in1024;
  double peak = 0;
  for (int i = 0; i < fpitch_window; ++i) {
    const double v = (x[i] - mean) * f->window[i];
    buf[i] = static_cast<float>(v);
    if (i >= fp_centre - fp_half_period && i < fp_centre + fp_half_period) peak = std::max(peak, std::fabs(v));
  }
  for (int i = fpitch_window; i < fpitch_fft; ++i) buf[i] = 0;
  rec->intensity = peak > fp_global_peak ? 1.0 : peak / fp_global_peak;
  // Candidate 0 is the unvoiced choice and is present in every record, so the path has an option
  // even when the early returns below leave no peaks.
  rec->count = 1;
  rec->c[0] = {0, 0};
  rec->chosen = 0;
  if (peak == 0) return;
  double r[fpitch_window];
  fp_autocorrelation(f->spectral, r);
  if (r[0] <= 0) return;
  const double r0 = r[0];
  // Dividing by the window's own autocorrelation undoes the decay with lag that the taper causes,
  // so a periodic signal peaks near 1 at its period.
  for (int m = 0; m < fpitch_window; ++m) r[m] = f->window_r[m] > 0 ? r[m] / (r0 * f->window_r[m]) : 0;
  for (int m = 1; m < fp_max_lag; ++m) {
    // A peak must exceed 0.225. The strict test on the left and the loose one on the right take a
    // flat top once, at its first lag.
    if (!(r[m] > 0.5 * fp_voicing && r[m] > r[m - 1] && r[m] >= r[m + 1])) continue;
    const double den = 2 * r[m] - r[m - 1] - r[m + 1];
    // Vertex of the parabola through three points: values 0.4, 0.6, 0.5 around m = 100 give 0.5 *
    // 0.1 / 0.3 = 0.167, so lag 100.167 and about 159.7 Hz.
    const double lag = m + (den != 0 ? 0.5 * (r[m + 1] - r[m - 1]) / den : 0);
    fpitch_candidate c{fp_rate / lag, fpitch_interpolate(r, fpitch_window, lag)};
    // Interpolation can overshoot 1; the reciprocal folds it back, so 1.25 becomes 0.8.
    if (c.strength > 1) c.strength = 1 / c.strength;
    if (rec->count < fpitch_max_candidates) {
      rec->c[rec->count++] = c;
      continue;
    }
    // With the record full, the new peak replaces the weakest voiced entry, and only if it scores
    // higher; the search starts at 1 to keep the unvoiced entry.
    int weakest = 1;
    for (int k = 2; k < rec->count; ++k)
      if (fp_weakness(rec->c[k]) < fp_weakness(rec->c[weakest])) weakest = k;
    if (fp_weakness(c) > fp_weakness(rec->c[weakest])) rec->c[weakest] = c;
  }
}

// Score of a candidate on its own. A voiced one loses 0.01 per octave below 600 Hz, so 150 Hz
// loses 0.02. The unvoiced score is 0.45 for intensities above about 0.041 and rises to 2.45 at
// intensity 0, which makes quiet frames unvoiced. Candidates above 600 Hz count as unvoiced too.
double fp_local(const fpitch_record& r, int j) {
  const fpitch_candidate& c = r.c[j];
  if (c.freq > 0 && c.freq <= fp_ceiling) return c.strength - fp_octave_cost * fp_log2(fp_ceiling / c.freq);
  return fp_voicing + std::max(0.0, 2.0 - r.intensity / (fp_silence / (1 + fp_voicing)));
}

bool fp_voiced(const fpitch_candidate& c) { return c.freq > 0 && c.freq <= fp_ceiling; }

// Price of moving between neighbouring frames: nothing between unvoiced ones, 0.14 for a change of
// voicing, and 0.35 per octave between voiced ones, so 100 to 200 Hz costs 0.35 in either
// direction.
double fp_cost(const fpitch_candidate& a, const fpitch_candidate& b) {
  const bool va = fp_voiced(a), vb = fp_voiced(b);
  if (!va && !vb) return 0;
  if (va != vb) return fp_vu_cost;
  return fp_jump_cost * std::fabs(fp_log2(a.freq / b.freq));
}

// Makes sure the record for frame number f->frames has storage; call it before fpitch_frame for a
// new frame. After a reset the blocks are still indexed, so the first test reuses them.
int32_t fp_grow(float_pitch* f) {
  const int32_t block = f->frames / fpitch_block_records;
  if (block < f->index_room && f->index[block]) return 0;
  if (block >= f->index_room) {
    const int32_t room = std::max(8, f->index_room * 2);
    // Zeroed memory matters here, because a null entry marks a block not yet allocated.
    auto** idx = static_cast<fpitch_block**>(pool_calloc(f->p, sizeof(fpitch_block*) * static_cast<size_t>(room)));
    if (!idx) return 1;
    if (f->index) std::memcpy(idx, f->index, sizeof(fpitch_block*) * static_cast<size_t>(f->index_room));
    pool_free(f->p, f->index);
    f->index = idx;
    f->index_room = room;
  }
  auto* b = static_cast<fpitch_block*>(pool_alloc(f->p, sizeof(fpitch_block)));
  if (!b) return 1;
  // The list links the blocks for fpitch_destroy, while the index serves lookup by frame number.
  b->next = f->blocks;
  f->blocks = b;
  f->index[block] = b;
  return 0;
}

// The path over the frames from ten before the last decided one to the newest, then the frames
// from the last decided one on go to the regression.
int32_t fp_decide(float_pitch* f, int32_t* delivered) {
  // The earlier frames give the path a running start. Their choice may change here, but they are
  // not sent again. The window, context included, must fit the 128 entries of recs.
  const int32_t first = std::max(0, f->decided - fpitch_path_context), n = f->frames - first;
  if (n <= 0) return 0;
  fpitch_record* recs[fp_path_room];
  for (int32_t i = 0; i < n; ++i) recs[i] = fpitch_frame(f, first + i);
  fpitch_path(recs, n, f->path_value, f->path_back);
  for (int32_t i = f->decided; i < f->frames; ++i) {
    const fpitch_record* r = fpitch_frame(f, i);
    const fpitch_candidate& c = r->c[r->chosen];
    const float freq = fp_voiced(c) ? static_cast<float>(c.freq) : 0.0f, strength = static_cast<float>(c.strength);
    if (regression_push(&f->regression, &freq, &strength) != 0) return 1;
    ++*delivered;
  }
  f->decided = f->frames;
  return 0;
}

}  // namespace

// Reads y at a fractional position, using fewer neighbours near the ends. For x = 100.3 and n =
// 550 the depth is 30 and samples 71 to 130 contribute; for x = 1.3 it is 1 and the result is
// linear.
double fpitch_interpolate(const double* y, int32_t n, double x) {
  const int32_t i = static_cast<int32_t>(std::floor(x));
  if (i < 0) return y[0];
  if (i >= n - 1) return y[n - 1];
  const double t = x - i;
  // Besides being exact, this keeps u away from 0 in the sinc quotient below.
  if (t == 0) return y[i];
  const int32_t depth = std::min({fp_depth, i, n - 1 - (i + 1)});
  if (depth <= 0) return t < 0.5 ? y[i] : y[i + 1];
  if (depth == 1) return y[i] + t * (y[i + 1] - y[i]);
  if (depth == 2) {
    // Cubic with the slopes (y[k+1] - y[k-1]) / 2 at both ends.
    const double m0 = (y[i + 1] - y[i - 1]) / 2, m1 = (y[i + 2] - y[i]) / 2;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y[i] + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y[i + 1] + (t3 - t2) * m1;
  }
  // The sinc sum over depth samples on each side, each weighted by a raised cosine that reaches
  // zero just beyond the depth-th sample.
  double v = 0;
  for (int32_t k = i - depth + 1; k <= i + depth; ++k) {
    const double u = x - k;
    const double sinc = std::sin(fp_pi * u) / (fp_pi * u);
    const double w = 0.5 * (1 + std::cos(fp_pi * u / (depth + 0.5)));
    v += y[k] * sinc * w;
  }
  return v;
}

// Finds the sequence with the highest total of local scores minus transition costs and stores it
// in each record's chosen field. Ties keep the lower index, which favours the unvoiced candidate
// 0.
void fpitch_path(fpitch_record* const* records, int32_t count, double value[][fpitch_max_candidates],
                 int32_t back[][fpitch_max_candidates]) {
  count = std::min<int32_t>(count, fp_path_room);
  if (count <= 0) return;
  for (int j = 0; j < records[0]->count; ++j) value[0][j] = fp_local(*records[0], j), back[0][j] = 0;
  for (int32_t t = 1; t < count; ++t) {
    const fpitch_record& prev = *records[t - 1];
    const fpitch_record& cur = *records[t];
    for (int j = 0; j < cur.count; ++j) {
      // Low enough to be beaten in every frame: candidate 0 scores at least 0.45 and leaving it
      // costs at most 0.14, so some predecessor gives 0.31 or more.
      double best = -10;
      int32_t from = 0;
      for (int i = 0; i < prev.count; ++i) {
        const double v = value[t - 1][i] - fp_cost(prev.c[i], cur.c[j]);
        if (v > best) best = v, from = i;
      }
      value[t][j] = best + fp_local(cur, j);
      back[t][j] = from;
    }
  }
  const fpitch_record& last = *records[count - 1];
  int32_t j = 0;
  for (int k = 1; k < last.count; ++k)
    if (value[count - 1][k] > value[count - 1][j]) j = k;
  for (int32_t t = count - 1; t >= 0; --t) {
    records[t]->chosen = j;
    j = back[t][j];
  }
}

int32_t fpitch_create(pool* p, spectral_tables* spectral, regression_output output, void* user, float_pitch** out) {
  *out = nullptr;
  auto* f = static_cast<float_pitch*>(pool_calloc(p, sizeof(float_pitch)));
  if (!f) return 1;
  f->p = p;
  f->spectral = spectral;
  // The offsets i + 1 and 551 keep the end samples above zero.
  for (int i = 0; i < fpitch_window; ++i) f->window[i] = 0.5 - 0.5 * std::cos(2 * fp_pi * (i + 1) / (fpitch_window + 1));
  float* buf = spectral->in1024;
  for (int i = 0; i < fpitch_fft; ++i) buf[i] = i < fpitch_window ? static_cast<float>(f->window[i]) : 0.0f;
  // Goes through the same transform as the frames, so both autocorrelations carry the same scale;
  // this overwrites the spectral buffers.
  fp_autocorrelation(spectral, f->window_r);
  const double r0 = f->window_r[0];
  for (double& v : f->window_r) v = r0 > 0 ? v / r0 : 0;
  regression_init(&f->regression, 1, 1, output, user);
  *out = f;
  return 0;
}

fpitch_record* fpitch_frame(float_pitch* f, int32_t i) {
  return &f->index[i / fpitch_block_records]->r[i % fpitch_block_records];
}

int32_t fpitch_process(float_pitch* f, const int16_t* samples, int32_t* delivered) {
  *delivered = 0;
  // Moves the unread samples to the front when the next step would not fit, so that each analysis
  // window stays contiguous.
  if (f->write + fpitch_step > fpitch_ring) {
    const int32_t keep = f->write - f->read;
    std::memmove(f->ring, f->ring + f->read, sizeof(float) * static_cast<size_t>(keep));
    f->read = 0, f->write = keep;
  }
  for (int i = 0; i < fpitch_step; ++i) f->ring[f->write++] = f->raw ? samples[i] : samples[i] / 32768.0f;
  // Waits for two windows of unread samples, although fp_analyse reads just the first, so frames
  // lag behind the input.
  while (f->write - f->read >= 2 * fpitch_window) {
    if (fp_grow(f) != 0) return 1;
    fp_analyse(f, fpitch_frame(f, f->frames));
    ++f->frames;
    f->read += fpitch_step;
  }
  if (f->frames - f->decided > fpitch_decide_after) return fp_decide(f, delivered);
  return 0;
}

int32_t fpitch_finish(float_pitch* f, int32_t* delivered) {
  *delivered = 0;
  // Appends silent frames that score 2.45 as unvoiced, pulling the end of the path to unvoiced.
  // They are delivered like analysed frames; samples still in the ring are not analysed.
  for (int k = 0; k < fpitch_finish_frames; ++k) {
    if (fp_grow(f) != 0) return 1;
    fpitch_record* r = fpitch_frame(f, f->frames++);
    r->intensity = 0;
    r->count = 1;
    r->c[0] = {0, 1};
    r->chosen = 0;
  }
  // The path window holds at most 128 frames: decide in pieces when more wait.
  while (f->frames - f->decided > fp_path_room - fpitch_path_context) {
    const int32_t all = f->frames;
    // Lowers the frame count for a moment so that fp_decide sees 118 new frames plus 10 of
    // context. With 130 waiting, 118 go first and 12 remain for the call after the loop.
    f->frames = f->decided + (fp_path_room - fpitch_path_context);
    const int32_t rc = fp_decide(f, delivered);
    f->frames = all;
    if (rc != 0) return rc;
  }
  if (fp_decide(f, delivered) != 0) return 1;
  return regression_flush(&f->regression) == 0 ? 0 : 1;
}

void fpitch_reset(float_pitch* f) {
  f->read = f->write = 0;
  f->frames = f->decided = 0;
  // Makes the next high-pass run start from zero state.
  f->hp_started = false;
  regression_reset(&f->regression);
}

void fpitch_destroy(float_pitch* f) {
  if (!f) return;
  for (fpitch_block* b = f->blocks; b;) {
    // The link must be read before its block is freed.
    fpitch_block* next = b->next;
    pool_free(f->p, b);
    b = next;
  }
  pool_free(f->p, f->index);
  pool_free(f->p, f);
}

}  // namespace tonal
