// The fixed-point pitch tracker: harmonic summation, band path with a delayed decision, median and
// weighted smoothing, normalisation by the local mean voiced pitch, output scaling.
#include "engine/quality/fixed/tonal_pitch.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>

#include "audio/format/audio_format.h"
#include "engine/quality/fixed/tonal_cepstra.h"
#include "engine/quality/fixed/tonal_fixed_tables.h"
#include "engine/quality/fixed/tonal_frontend_config.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"

namespace tonal {
namespace {

// Turns a stream of 16-bit audio into scaled pitch and voicing values, one frame per 10 ms.
// Written bytes collect in a ring; each full window is analysed, joined to the band path, and then
// pushed through decision, smoothing, normalisation and output as far as the later frames they
// need have arrived. The stages share rings indexed by frame number, and their counters keep the
// order normalised <= smoothed <= decided <= analysed. A model holds a parsed configuration, an
// instance works on its own copy, and an instance must be started before it is written or read.
// The last block lifts the waiting, so the delayed frames come out at the end.
constexpr int pt_candidates = 163;
constexpr int pt_last_band = 29;
constexpr int32_t pt_continuity = 22599;      // about 0.69 in Q15: the lowest frequency ratio a path step takes
constexpr int64_t pt_regulariser = 256000000;  // added to a x b in sample units: quiet frames are not voiced
constexpr int32_t pt_norm_offset = 3355443;    // 0.8 in Q22
constexpr int pt_restart_run = 10;             // unvoiced frames before a voiced one restarts the path
constexpr int pt_trace_restart = 4;            // the trace restarts at a frame ending four unvoiced frames


int32_t pt_clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The square root of a 128-bit value, through the 32-bit table helper after an even normalisation.
uint64_t pt_sqrt128(unsigned __int128 v) {
  int bits = 0;
  for (unsigned __int128 t = v; t != 0; t >>= 1) ++bits;
  int k = std::max(0, bits - 32);
  // The shift must be even so that its half can be put back exactly after the root. A 35-bit value
  // needs 3, rounded up to 4: the root of v >> 4 is shifted left by 2.
  k += k & 1;
  return uint64_t{fixed_sqrt(static_cast<uint32_t>(v >> k))} << (k / 2);
}

// min / max in Q15 from the reciprocal table (frequencies 70 ... 474 Hz).
int32_t pt_ratio(int32_t a, int32_t b) {
  const int32_t lo = std::min(a, b), hi = std::max(a, b);
  // Keeps the table index within 1 to 511. The 0 returned otherwise is below the continuity limit,
  // so the path step is refused.
  if (hi <= 0 || hi >= 512) return 0;
  return static_cast<int32_t>((int64_t{lo} * fixed_pitch_recip[hi]) >> 9);
}

// Releases everything pitch_start allocates and keeps the configuration. The pointers are nulled
// and `started` cleared so that a later start allocates afresh; a failed start, a changed key and
// destruction all come through here.
void pt_free_state(pitch_instance* t) {
  pool* p = t->p;
  for (void* a : {static_cast<void*>(t->frame), static_cast<void*>(t->work), static_cast<void*>(t->re),
                  static_cast<void*>(t->im), static_cast<void*>(t->magnitude), static_cast<void*>(t->frames),
                  static_cast<void*>(t->decided_freq), static_cast<void*>(t->decided_voicing),
                  static_cast<void*>(t->smooth_freq), static_cast<void*>(t->smooth_voicing),
                  static_cast<void*>(t->norm_pitch), static_cast<void*>(t->norm_voicing)})
    pool_free(p, a);
  byte_ring_free(&t->audio);
  byte_ring_free(&t->out);
  t->frame = nullptr, t->work = nullptr, t->re = t->im = nullptr, t->magnitude = nullptr, t->frames = nullptr;
  t->decided_freq = nullptr, t->decided_voicing = t->smooth_freq = t->smooth_voicing = nullptr;
  t->norm_pitch = t->norm_voicing = nullptr;
  t->started = false;
}

// Only the counters and byte rings are reset. The frame arrays keep old contents, which is
// harmless because each stage reads only frames below the counter of the stage before it, and
// frame 0 never looks at a predecessor.
void pt_reset(pitch_instance* t) {
  t->analysed = t->decided = t->smoothed = t->normalised = t->output = 0;
  t->ended = false;
  byte_ring_reset(&t->audio);
  byte_ring_reset(&t->out);
}

// The output scaling of the running configuration: with four values the delta and acceleration
// multipliers take the regressions' factors 61400 / 16384 and 57600 / 4096, halved (each halving
// taking one from the shift) until they fit 15 bits.
void pt_output_scaling(pitch_instance* t) {
  for (int k = 0; k < 4; ++k) t->out_multipliers[k] = t->cfg.multipliers[k], t->out_shifts[k] = t->cfg.shifts[k];
  if (t->cfg.dimension != 4) return;
  const int64_t factors[2][2] = {{61400, 16384}, {57600, 4096}};
  for (int k = 1; k <= 2; ++k) {
    int64_t m = int64_t{t->cfg.multipliers[k]} * factors[k - 1][0] / factors[k - 1][1];
    int32_t s = t->cfg.shifts[k];
    // Multiplier and shift move together, so the overall scale stays the same apart from the bits
    // dropped. A multiplier of 20000 with the first factor gives 74951; it becomes 37475, then
    // 18737, and the shift drops by 2.
    if (m > 32760) {
      while (m > 65521) m /= 2, --s;
      m /= 2, --s;
    }
    t->out_multipliers[k] = pt_clamp32(m), t->out_shifts[k] = s;
  }
}

// On equal scores the lower band wins.
int pt_best_slot(const pitch_frame& f) {
  int best = pitch_first_band;
  for (int j = pitch_first_band + 1; j <= pt_last_band; ++j)
    if (f.path[j] > f.path[best]) best = j;
  return best;
}

// A slot is reused after pitch_frame_ring frames. When the stream ends, normalisation still looks
// back over smoothed frames while everything up to the newest is filled in, so the ring must span
// at least pitch_decision_delay + 2 * pitch_norm_half + 4 frames.
pitch_frame& pt_frame(pitch_instance* t, int32_t i) { return t->frames[i % pitch_frame_ring]; }

// One 50 ms window: spectrum, harmonic sums, band bests, voicing.
void pt_analyse(pitch_instance* t, pitch_frame* out) {
  const int w = t->window_samples, n = t->fft_size;
  const int16_t* x = t->frame;
  int64_t sum64 = 0, sum = 0;
  // The mean of the scaled samples keeps six fractional bits for the spectrum; the plain integer
  // mean serves the autocorrelation below.
  for (int i = 0; i < w; ++i) sum64 += int64_t{x[i]} * 64, sum += x[i];
  const int64_t mean64 = sum64 / w, mean = sum / w;
  // Mean removed (at 64 times the samples), pre-emphasis 0.98, the Q15 window.
  int32_t* p = t->work;
  for (int i = w - 1; i >= 1; --i) {
    const int64_t d = int64_t{x[i]} * 64 - mean64, d1 = int64_t{x[i - 1]} * 64 - mean64;
    p[i] = pt_clamp32(((d - (d1 * 32113) / 32768) * t->window[i]) / 32768);
  }
  // The first sample has no predecessor, so it gets no pre-emphasis.
  p[0] = pt_clamp32(((int64_t{x[0]} * 64 - mean64) * t->window[0]) / 32768);
  // Zero padding up to the transform length: 400 samples to 512, or 800 to 1024. Both rates then
  // have bins of 15.625 Hz, so the rest of the search does not depend on the rate.
  for (int i = w; i < n; ++i) p[i] = 0;
  int32_t ex = 0;
  fixed_real_fft(p, n, p, t->re, t->im, &ex);
  // |X| in units of 2^12 of the transform of the scaled frame.
  for (int k = 0; k <= 80; ++k) {
    // Added as unsigned because two squares of -32768 sum to 2^31, past the signed range. The 1
    // keeps the root's argument above zero. Bins 0 to 80 reach 1250 Hz, the highest harmonic used.
    const uint32_t pw = static_cast<uint32_t>(int32_t{t->re[k]} * t->re[k]) + static_cast<uint32_t>(int32_t{t->im[k]} * t->im[k]) + 1u;
    const int64_t m = fixed_sqrt(pw);
    const int sh = ex - 12;
    // Brings every frame to the same unit whatever exponent the transform chose. A negative shift
    // rounds: with ex = 10, a root of 7 becomes (7 + 2) >> 2 = 2.
    t->magnitude[k] = sh >= 0 ? (sh > 30 ? (int64_t{1} << 40) : m << sh) : (m + (int64_t{1} << (-sh - 1))) >> -sh;
  }
  // A frequency of 0 marks a band that no candidate has reached yet.
  for (int j = 0; j < pitch_band_slots; ++j) out->band_sum[j] = -1, out->band_freq[j] = 0;
  int64_t best = -1;
  int16_t best_freq = 70;
  // The band index only moves forward, so the candidate table must be in ascending order.
  for (int c = 0, band = pitch_first_band; c < pt_candidates; ++c) {
    const int32_t f = fixed_pitch_candidates[c];
    int64_t s = 0;
    for (int h = 1; h <= 12 && h * f <= 1250; ++h) {
      // Rounds the harmonic to the nearest bin in integers. For 200 Hz: 200 * 8192 / 1000 = 1638,
      // and (1638 + 64) >> 7 = 13, where 200 / 15.625 is 12.8.
      const int bin = ((h * f * 8192 / 1000) + 64) >> 7;
      s += (int64_t{fixed_pitch_harmonics[h - 1]} * t->magnitude[bin]) >> 15;
    }
    while (band <= pt_last_band && f >= fixed_pitch_edges[band + 1]) ++band;
    if (band <= pt_last_band && f >= fixed_pitch_edges[band] && (out->band_freq[band] == 0 || s > out->band_sum[band]))
      out->band_sum[band] = s, out->band_freq[band] = static_cast<int16_t>(f);
    if (s > best) best = s, best_freq = static_cast<int16_t>(f);
  }
  // A band without a candidate takes its lower edge and a zero sum, so the path can still pass
  // through it with a usable frequency ratio but gains nothing there.
  for (int j = pitch_first_band; j <= pt_last_band; ++j)
    if (out->band_freq[j] == 0) out->band_sum[j] = 0, out->band_freq[j] = fixed_pitch_edges[j];
  out->best_freq = best_freq;
  // Voicing: the normalised autocorrelation of the first 10 ms at the best candidate's period.
  const int lag = t->cfg.sample_rate / best_freq, len = t->cfg.sample_rate / 100;
  int64_t c = 0, a = 0, b = 0;
  for (int i = 0; i < len && i + lag < w; ++i) {
    const int64_t u = x[i] - mean, v = x[i + lag] - mean;
    c += u * v, a += u * u, b += v * v;
  }
  // The product of two energies can pass 64 bits, hence the 128-bit arithmetic. The regulariser is
  // 16000 squared: with a = b = c = 4000 the result is about 0.24 instead of 1, while for loud
  // frames it hardly counts.
  const uint64_t root = pt_sqrt128(static_cast<unsigned __int128>(a) * static_cast<uint64_t>(b) + pt_regulariser);
  // The magnitude of the correlation is used, so a strong negative one also counts as voiced. The
  // result is Q30, capped at 1.
  const unsigned __int128 num = static_cast<unsigned __int128>(c < 0 ? -c : c) << 30;
  out->voicing = root == 0 ? 0 : static_cast<int32_t>(std::min<unsigned __int128>(num / root, 1u << 30));
}

// The path step of frame i (already analysed into its ring slot).
void pt_path(pitch_instance* t, int32_t i) {
  // Each band keeps its best accumulated score and the band it came from in the previous frame,
  // which pt_decide later follows backwards. Frames must arrive in order, since the step reads the
  // slot of frame i - 1.
  pitch_frame& cur = pt_frame(t, i);
  if (i == 0) {
    cur.unvoiced_run = cur.voicing < pitch_voiced_q30 ? 1 : 0;
    for (int j = pitch_first_band; j <= pt_last_band; ++j) cur.path[j] = cur.band_sum[j] / 32, cur.back[j] = static_cast<uint8_t>(j);
    return;
  }
  const pitch_frame& prev = pt_frame(t, i - 1);
  cur.unvoiced_run = cur.voicing < pitch_voiced_q30 ? prev.unvoiced_run + 1 : 0;
  // A voiced frame after a long unvoiced run drops the accumulated scores, so the earlier stretch
  // no longer weighs on the new one.
  const bool restart = cur.voicing >= pitch_voiced_q30 && prev.unvoiced_run >= pt_restart_run;
  for (int j = pitch_first_band; j <= pt_last_band; ++j) {
    int back = j;
    int64_t score = -1;
    bool found = false;
    for (int nb = std::max(j - 1, pitch_first_band); nb <= std::min(j + 1, pt_last_band); ++nb) {
      if (restart) {
        // The back link is still set on a restart, to the best-scoring neighbour and without the
        // frequency test, so a trace can run through the restart.
        if (!found || prev.path[nb] > prev.path[back]) back = nb, found = true;
        continue;
      }
      const int32_t r = pt_ratio(prev.band_freq[nb], cur.band_freq[j]);
      // A path may move by one band at most and only between close frequencies: 100 to 140 Hz
      // (0.71) passes, 100 to 150 Hz (0.67) does not.
      if (r <= pt_continuity) continue;
      // The band sum is weighted by the ratio, so a steadier pitch scores more: a sum of 3200 adds
      // 100 at ratio 1 but 89 at 0.9.
      const int64_t cand = ((int64_t{r} * cur.band_sum[j]) >> 15) / 32 + prev.path[nb];
      // The flag is needed besides the score, because a step out of a dead end can itself score
      // -1.
      if (!found || cand > score) score = cand, back = nb, found = true;
    }
    cur.back[j] = static_cast<uint8_t>(back);
    // With no neighbour close enough the band becomes a dead end at -1 and its back link stays on
    // the same band.
    cur.path[j] = restart ? cur.band_sum[j] / 32 : (found ? score : -1);
  }
}

// Traces back from the newest frame's best slot and decides frames decided ... upto (inclusive).
void pt_decide(pitch_instance* t, int32_t upto) {
  const int32_t newest = t->analysed - 1;
  int slot = pt_best_slot(pt_frame(t, newest));
  // The walk starts at the newest frame so that later evidence shapes the choice. Frames after
  // `upto` are passed through but not stored, since coming frames may still change them.
  for (int32_t i = newest; i >= t->decided; --i) {
    const pitch_frame& f = pt_frame(t, i);
    // Here the trace stops following the later frames and takes this frame's own best band, so an
    // unvoiced gap separates the pitch choices on its two sides.
    if (f.unvoiced_run == pt_trace_restart) slot = pt_best_slot(f);
    if (i <= upto) {
      t->decided_freq[i % pitch_frame_ring] = f.band_freq[slot];
      t->decided_voicing[i % pitch_frame_ring] = f.voicing;
    }
    slot = f.back[slot];
  }
  t->decided = upto + 1;
}

// Sorts the caller's array in place.
int32_t pt_median5(int32_t v[5]) {
  std::sort(v, v + 5);
  return v[2];
}

// The median at a of five decided values (indices clamped into the decided frames).
void pt_medians(const pitch_instance* t, int32_t a, int32_t* freq, int32_t* voicing) {
  int32_t f[5], v[5];
  for (int d = -2; d <= 2; ++d) {
    // Frames outside the decided range repeat the nearest one: around frame 0 the five are 0, 0,
    // 0, 1 and 2.
    const int32_t i = std::clamp(a + d, 0, t->decided - 1) % pitch_frame_ring;
    f[d + 2] = t->decided_freq[i], v[d + 2] = t->decided_voicing[i];
  }
  *freq = pt_median5(f), *voicing = pt_median5(v);
}

void pt_smooth(pitch_instance* t, int32_t i) {
  const int32_t at = i % pitch_frame_ring;
  // The first two frames pass through unsmoothed; both branches leave the voicing in Q30.
  if (i < 2) {
    t->smooth_freq[at] = t->decided_freq[at], t->smooth_voicing[at] = t->decided_voicing[at];
    return;
  }
  // The weights add up to 32768, which is 1 in Q15. Each of the five medians reaches two frames
  // further, so a frame depends on decided values up to four frames either side, hence the wait in
  // pt_advance.
  static const int64_t weights[5] = {4096, 7168, 10240, 7168, 4096};
  int64_t f = 0, v = 0;
  for (int d = -2; d <= 2; ++d) {
    int32_t mf = 0, mv = 0;
    pt_medians(t, i + d, &mf, &mv);
    f += weights[d + 2] * mf;
    // Q30 voicing cut to Q15 and multiplied by a Q15 weight is Q30 again, so the sum needs no
    // final shift and cannot exceed 2^30.
    v += weights[d + 2] * (mv >> 15);
  }
  t->smooth_freq[at] = static_cast<int32_t>(f >> 15), t->smooth_voicing[at] = static_cast<int32_t>(v);
}

void pt_normalise(pitch_instance* t, int32_t i) {
  // The window is cut off at both ends of the smoothed frames, so near the start and the end the
  // mean covers fewer frames.
  const int32_t from = std::max(0, i - pitch_norm_half), to = std::min(i + pitch_norm_half, t->smoothed - 1);
  int64_t voiced = 0, all = 0;
  int32_t nv = 0;
  for (int32_t k = from; k <= to; ++k) {
    const int32_t f = t->smooth_freq[k % pitch_frame_ring];
    all += f;
    if (t->smooth_voicing[k % pitch_frame_ring] > pitch_voiced_q30 - 1) voiced += f, ++nv;
  }
  // Voiced frames alone set the mean when there are some; otherwise all frames in the window do.
  int64_t mean = nv > 0 ? voiced / nv : all / (to - from + 1);
  // Keeps the reciprocal defined when every frequency in the window is 0.
  if (mean < 1) mean = 1;
  // f / mean in Q22 through the reciprocal of the mean normalised to 24 bits.
  const int norm = std::countl_zero(static_cast<uint32_t>(mean)) - 8;  // mean << norm in [2^23, 2^24)
  const int64_t recip = fixed_reciprocal24(static_cast<int32_t>(norm >= 0 ? mean << norm : mean >> -norm));
  const int64_t f = t->smooth_freq[i % pitch_frame_ring];
  const int64_t ratio = norm >= 0 ? (f * recip << norm) >> 24 : (f * recip >> -norm) >> 24;
  // A pitch equal to the mean is 1 in Q22, 4194304; less the offset that leaves 838861, then 52428
  // after the shift and 2621400 after the factor 50.
  t->norm_pitch[i % pitch_value_ring] = pt_clamp32(((ratio - pt_norm_offset) >> 4) * 50);
  t->norm_voicing[i % pitch_value_ring] = pt_clamp32(int64_t{t->smooth_voicing[i % pitch_frame_ring] >> 8} * 80);
}

int16_t pt_scale(const pitch_instance* t, int k, int64_t v, int base) {
  const int16_t y = fixed_shift_sat16((int64_t{t->out_multipliers[k]} * v) / 32768, t->out_shifts[k] - base);
  // Halved after the saturation, so results lie between -16384 and 16383.
  return static_cast<int16_t>(y >> 1);
}

int32_t pt_emit(pitch_instance* t) {
  const int dim = t->cfg.dimension;
  // Two values need only the current frame. Four need the normalised pitch of four later frames,
  // until the end of the stream lets the clamp below repeat the last one.
  while (t->output < t->normalised && (dim == 2 || t->ended || t->output + 4 < t->normalised)) {
    const int32_t i = t->output;
    const auto p = [t, i](int d) {
      const int32_t k = std::clamp(i + d, 0, t->normalised - 1);
      return int64_t{t->norm_pitch[k % pitch_value_ring]};
    };
    int16_t y[4];
    y[0] = pt_scale(t, 0, p(0), 12);
    if (dim == 4) {
      // A slope over five frames: a pitch rising by 1 per frame gives 2 * 4 + 2 = 10.
      const int64_t d = 2 * (p(2) - p(-2)) + (p(1) - p(-1));
      // The same slope formula applied to its own results, written out over nine frames. A
      // constant or steadily rising pitch gives 0.
      const int64_t a = 4 * (p(-4) + p(-3) + p(3) + p(4) - p(-1) - p(1)) + p(-2) + p(2) - 10 * p(0);
      y[1] = pt_scale(t, 1, d, 12);
      y[2] = pt_scale(t, 2, a, 12);
    }
    // Voicing is always the last value: index 1 of two or index 3 of four, with the multiplier and
    // shift of that index.
    y[dim - 1] = pt_scale(t, dim - 1, t->norm_voicing[i % pitch_value_ring], 8);
    const int32_t rc = byte_ring_write(&t->out, y, dim * 2);
    // Returns before the counter moves, so the next call tries the same frame again.
    if (rc != TONAL_OK) return rc;
    ++t->output;
  }
  return TONAL_OK;
}

// Everything that has become possible after a frame or at the end: decisions, smoothing (once
// four later frames are decided), normalisation (once 50 later frames are smoothed), output.
int32_t pt_advance(pitch_instance* t) {
  // A stream may end before one window was filled; the trace would then start from frame -1.
  if (t->analysed == 0) return TONAL_OK;
  if (t->ended) {
    // At the end one trace from the last frame decides everything still open.
    if (t->decided < t->analysed) pt_decide(t, t->analysed - 1);
  } else {
    while (t->analysed - 1 - t->decided >= pitch_decision_delay) pt_decide(t, t->decided);
  }
  while (t->smoothed < t->decided && (t->ended || t->smoothed + 4 < t->decided)) pt_smooth(t, t->smoothed++);
  while (t->normalised < t->smoothed && (t->ended || t->normalised + pitch_norm_half < t->smoothed))
    pt_normalise(t, t->normalised++);
  // Without the fixed model nothing enters the store.
  return t->cfg.fixed_model ? pt_emit(t) : TONAL_OK;
}

}  // namespace

int32_t pitch_config_set(pitch_config* c, const char* key, const char* value) {
  if (!c || !key || !value) return TONAL_E_ARG;
  const auto is = [key](const char* k) { return std::strcmp(key, k) == 0; };
  int64_t v = 0;
  if (is("pitch_type")) {
    // These codes are one lower than the front end's, where 0 means no pitch; the two meet only
    // through the preset text.
    if (std::strcmp(value, "fsp") == 0) c->type = 0;
    else if (std::strcmp(value, "atc") == 0) c->type = 1;
    else return TONAL_E_ARG;
    return TONAL_OK;
  }
  if (is("pitch_qmeancoef") || is("pitch_meancoef")) {
    int64_t items[frontend_list_items];
    int n = 0;
    // A list must have exactly as many items as the dimension set so far, so `pitch_dimsize` has
    // to come before both lists.
    if (frontend_read_list(value, items, &n) != TONAL_OK || n != c->dimension) return TONAL_E_ARG;
    for (int i = 0; i < n; ++i) {
      if (is("pitch_qmeancoef")) c->shifts[i] = static_cast<int16_t>(items[i]);
      else c->multipliers[i] = static_cast<int32_t>(items[i]);
    }
    return TONAL_OK;
  }
  if (!params_decimal(value, &v)) return TONAL_E_ARG;
  if (is("pitch_dimsize")) {
    if (v != 2 && v != 4) return TONAL_E_ARG;
    c->dimension = static_cast<uint8_t>(v);
  } else if (is("pitch_fixedmodel")) {
    if (v != 0 && v != 1) return TONAL_E_ARG;
    c->fixed_model = static_cast<uint8_t>(v);
  } else if (is("pitch_sourcerate")) {
    // The sample period in 100 ns: 1250 gives 8000 Hz, 625 gives 16000 Hz (others fail at start).
    c->sample_rate = v > 0 ? pt_clamp32(10000000 / v) : 0;
  } else if (is("pitch_qmean")) {
    c->output_q = pt_clamp32(v);
  } else if (is("pitch_cacheframe")) {
    c->cache_frames = pt_clamp32(v);
  } else {
    return TONAL_E_ARG;
  }
  return TONAL_OK;
}

int32_t pitch_config_apply_text(pitch_config* c, const char* text) {
  if (!c) return TONAL_E_ARG;
  param_pair pairs[param_slots];
  int count = 0;
  if (params_parse(text, pairs, &count) != TONAL_OK) return TONAL_E_ARG;
  // Stops at the first refused key, with the earlier ones already stored; pitch_model_create then
  // discards the whole model.
  for (int i = 0; i < count; ++i) {
    char key[param_key_bytes + 1] = {};
    std::memcpy(key, pairs[i].key, param_key_bytes);
    const int32_t rc = pitch_config_set(c, key, pairs[i].value);
    if (rc != TONAL_OK) return rc;
  }
  return TONAL_OK;
}

int32_t pitch_preset_text(const frontend_config& c, char out[pitch_preset_bytes]) {
  const frontend_pitch_sub& s = c.pitch;
  const int dim = s.dimension == 2 ? 2 : 4;
  // Keeps the last entry read inside the 44: with four values the start is at most 40. An index of
  // 39 reads entries 39 to 42.
  const int at = std::clamp(s.coef_index, 0, frontend_coef_count - dim);
  // Four numbers of at most 11 characters, each with its "#", take 48 bytes, so neither list can
  // be cut short.
  char shifts[64] = {}, mults[64] = {};
  int ns = 0, nm = 0;
  for (int k = 0; k < dim; ++k) {
    ns += std::snprintf(shifts + ns, sizeof(shifts) - static_cast<size_t>(ns), "%d#", c.shifts[at + k]);
    nm += std::snprintf(mults + nm, sizeof(mults) - static_cast<size_t>(nm), "%d#", c.multipliers[at + k]);
  }
  // The dimension is written before the lists because the parser checks their length against it.
  const int n = std::snprintf(out, pitch_preset_bytes,
                              "pitch_type=%s,pitch_sourcerate=%s,pitch_dimsize=%d,pitch_fixedmodel=%d,pitch_cacheframe=%d,"
                              "pitch_qmeancoef=%s,pitch_meancoef=%s,pitch_qmean=%d",
                              s.type == 2 ? "atc" : "fsp", s.sample_rate == 8000 ? "1250" : "625", dim, s.fixed_model ? 1 : 0,
                              s.cache_frames, shifts, mults, s.output_q);
  // A text that did not fit counts as a failure, since its last keys would be missing or cut.
  return (n < 0 || n >= pitch_preset_bytes) ? TONAL_E_ARG : TONAL_OK;
}

int32_t pitch_model_create(pool* p, const char* preset, pitch_model** out) {
  if (!out || !p) return TONAL_E_ARG;
  *out = nullptr;
  auto* m = static_cast<pitch_model*>(pool_calloc(p, sizeof(pitch_model)));
  if (!m) return TONAL_E_NOMEM;
  m->p = p;
  m->cfg = pitch_config{};
  const int32_t rc = pitch_config_apply_text(&m->cfg, preset);
  if (rc != TONAL_OK) {
    pool_free(p, m);
    return rc;
  }
  // The tag is set last, so only a model with an accepted configuration passes the handle checks.
  m->tag = pitch_model_tag;
  *out = m;
  return TONAL_OK;
}

int32_t pitch_model_destroy(pitch_model* m) {
  if (!m || m->tag != pitch_model_tag) return TONAL_E_ARG;
  m->tag = 0;
  pool_free(m->p, m);
  return TONAL_OK;
}

int32_t pitch_instance_create(pitch_model* m, pitch_instance** out) {
  if (!out) return TONAL_E_ARG;
  *out = nullptr;
  if (!m || m->tag != pitch_model_tag) return TONAL_E_ARG;
  auto* t = static_cast<pitch_instance*>(pool_calloc(m->p, sizeof(pitch_instance)));
  if (!t) return TONAL_E_NOMEM;
  t->model = m;
  t->p = m->p;
  // The instance gets its own copy, so pitch_set never changes the model or its other instances.
  t->cfg = m->cfg;
  t->tag = pitch_instance_tag;
  *out = t;
  return TONAL_OK;
}

int32_t pitch_instance_destroy(pitch_instance* t) {
  if (!t || t->tag != pitch_instance_tag) return TONAL_E_ARG;
  pt_free_state(t);
  t->tag = 0;
  pool_free(t->p, t);
  return TONAL_OK;
}

// The first start checks the configuration and allocates; on a started instance only the scaling
// is worked out again and the stream reset.
int32_t pitch_start(pitch_instance* t) {
  if (!t || t->tag != pitch_instance_tag) return TONAL_E_ARG;
  if (!t->started) {
    const int32_t rate = t->cfg.sample_rate;
    if ((rate != 8000 && rate != audio::kSpeechRate) || t->cfg.cache_frames < 1) return TONAL_E_ARG;
    // 50 ms windows every 10 ms: 400 and 80 samples at 8000 Hz.
    t->window_samples = rate / 20;
    t->shift_samples = rate / 100;
    t->fft_size = rate == 8000 ? 512 : 1024;
    t->window = rate == 8000 ? fixed_pitch_window400 : fixed_pitch_window800;
    pool* p = t->p;
    const auto take = [p](size_t bytes) { return pool_calloc(p, bytes); };
    t->frame = static_cast<int16_t*>(take(sizeof(int16_t) * static_cast<size_t>(t->window_samples)));
    t->work = static_cast<int32_t*>(take(sizeof(int32_t) * static_cast<size_t>(t->fft_size)));
    t->re = static_cast<int16_t*>(take(sizeof(int16_t) * static_cast<size_t>(t->fft_size / 2 + 1)));
    t->im = static_cast<int16_t*>(take(sizeof(int16_t) * static_cast<size_t>(t->fft_size / 2 + 1)));
    t->magnitude = static_cast<int64_t*>(take(sizeof(int64_t) * 81));
    t->frames = static_cast<pitch_frame*>(take(sizeof(pitch_frame) * pitch_frame_ring));
    t->decided_freq = static_cast<int16_t*>(take(sizeof(int16_t) * pitch_frame_ring));
    t->decided_voicing = static_cast<int32_t*>(take(sizeof(int32_t) * pitch_frame_ring));
    t->smooth_freq = static_cast<int32_t*>(take(sizeof(int32_t) * pitch_frame_ring));
    t->smooth_voicing = static_cast<int32_t*>(take(sizeof(int32_t) * pitch_frame_ring));
    t->norm_pitch = static_cast<int32_t*>(take(sizeof(int32_t) * pitch_value_ring));
    t->norm_voicing = static_cast<int32_t*>(take(sizeof(int32_t) * pitch_value_ring));
    int32_t rc = TONAL_OK;
    if (!t->frame || !t->work || !t->re || !t->im || !t->magnitude || !t->frames || !t->decided_freq ||
        !t->decided_voicing || !t->smooth_freq || !t->smooth_voicing || !t->norm_pitch || !t->norm_voicing)
      rc = TONAL_E_NOMEM;
    if (rc == TONAL_OK) rc = byte_ring_create(&t->audio, p, t->window_samples * 2);
    // Computed in 64 bits because the cache length can be any positive int32. Two values and 600
    // frames give 3 * 600 * 2 = 3600 bytes; more than 2^30 is refused.
    const int64_t store = int64_t{t->cfg.dimension + 1} * t->cfg.cache_frames * 2;
    if (rc == TONAL_OK) rc = store > (1 << 30) ? TONAL_E_ARG : byte_ring_create(&t->out, p, static_cast<int32_t>(store));
    if (rc != TONAL_OK) {
      // Gives back whatever was allocated, so a failed start leaves the instance stopped and it
      // can be started again.
      pt_free_state(t);
      return rc;
    }
    t->started = true;
  }
  pt_output_scaling(t);
  pt_reset(t);
  return TONAL_OK;
}

int32_t pitch_set(pitch_instance* t, const char* key, const char* value) {
  if (!t || t->tag != pitch_instance_tag) return TONAL_E_ARG;
  const bool was = t->started;
  // The state is released first because buffer sizes and the scaling depend on the configuration.
  // The restart below happens even when the key is refused, so a running instance loses its
  // buffered audio and unread frames either way; the refusal is what the caller gets back.
  if (was) pt_free_state(t);
  const int32_t rc = pitch_config_set(&t->cfg, key, value);
  if (was) {
    const int32_t s = pitch_start(t);
    if (rc == TONAL_OK) return s;
  }
  return rc;
}

int32_t pitch_write(pitch_instance* t, const void* data, int32_t bytes, int32_t status) {
  if (!t || t->tag != pitch_instance_tag) return TONAL_E_ARG;
  if (!t->started) return TONAL_E_STATE;
  if (bytes < 0 || (bytes > 0 && !data) || status < 0 || status > 2) return TONAL_E_ARG;
  // Must come before the check of `ended`, or a finished instance could never take a new stream.
  if (status == 0) pt_reset(t);
  if (t->ended) return TONAL_E_STATE;  // after the last block only a first block starts again
  const auto* in = static_cast<const uint8_t*>(data);
  const int32_t window_bytes = t->window_samples * 2, shift_bytes = t->shift_samples * 2;
  int32_t rc = TONAL_OK;
  for (int32_t done = 0; done < bytes;) {
    // The ring holds exactly one window and the inner loop leaves it short of full, so at least
    // one byte fits each time and the loop moves on.
    const int32_t piece = std::min(bytes - done, t->audio.free_bytes);
    byte_ring_write(&t->audio, in + done, piece);
    done += piece;
    while (t->audio.held >= window_bytes) {
      // Takes a whole window but drops only one shift, 160 of 800 bytes at 8000 Hz, so successive
      // windows overlap by 40 ms.
      byte_ring_read_advance(&t->audio, t->frame, window_bytes, shift_bytes);
      pt_analyse(t, &pt_frame(t, t->analysed));
      pt_path(t, t->analysed);
      ++t->analysed;
      const int32_t e = pt_advance(t);
      // An error is remembered but the loop goes on, so the whole block is still analysed and the
      // frame numbering stays in step with the audio.
      if (e != TONAL_OK) rc = e;
    }
  }
  if (status == 2) {
    // Audio left over that does not fill a window is not analysed. A block of 0 bytes is enough to
    // end the stream.
    t->ended = true;
    const int32_t e = pt_advance(t);
    if (e != TONAL_OK) rc = e;
  }
  return rc;
}

int32_t pitch_frames_held(const pitch_instance* t) {
  if (!t || t->tag != pitch_instance_tag || !t->started) return 0;
  return t->out.held / (t->cfg.dimension * 2);
}

int32_t pitch_read(pitch_instance* t, void* buffer, int32_t bytes, int32_t* out_bytes) {
  if (!t || t->tag != pitch_instance_tag || !out_bytes || bytes < 0 || (bytes > 0 && !buffer)) return TONAL_E_ARG;
  if (!t->started) return TONAL_E_STATE;
  // `*out_bytes` is left as it was in this case, although the call succeeds.
  if (!t->cfg.fixed_model) return TONAL_OK;
  const int32_t frame = t->cfg.dimension * 2;
  // Rounded down to whole frames, so a buffer smaller than one frame gets nothing and the store is
  // left alone.
  const int32_t n = std::min(bytes / frame, t->out.held / frame) * frame;
  *out_bytes = n > 0 ? byte_ring_read(&t->out, buffer, n) : 0;
  return TONAL_OK;
}

// Keeps the buffers and the configuration, drops unread output, and lets a finished instance
// accept continuation blocks again.
int32_t pitch_reset(pitch_instance* t) {
  if (!t || t->tag != pitch_instance_tag) return TONAL_E_ARG;
  if (!t->started) return TONAL_E_STATE;
  pt_reset(t);
  return TONAL_OK;
}

}  // namespace tonal
