// The double-threshold decider: a noise level from three frames, thresholds from it, runs of
// frames above them for the onset, the speech and its end.
#include <algorithm>
#include <new>

#include "audio/format/audio_format.h"
#include "engine/quality/fixed/tonal_cepstra.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_vad_decider.h"

namespace tonal {
namespace {

// These values are handed out unchanged as the status, so they must match the codes callers
// expect.
enum : int32_t { dt_silence = 0, dt_onset = 1, dt_speech = 2, dt_end = 3, dt_after = 4, dt_held = 5 };

// Frame numbers run on without wrapping; only the index into the ring does, so just the newest 400
// energies can be read.
int32_t dt_e(const vad_double_state* d, int32_t i) { return d->energy[i % vad_double_ring]; }

int32_t dt_div(int64_t num, int64_t den) {
  if (den <= 0) den = 1;  // levels of energies at the floor of 390 keep the denominators positive
  // Dividing before multiplying makes thresholds multiples of 256, and the cap keeps the product
  // in range. At noise 390 the level is 3301, so t_low is 7800 / 2277 = 3, times 256 = 768.
  return static_cast<int32_t>(std::min<int64_t>(num / den, INT32_MAX / 256) * 256);
}

void dt_start_threshold(vad_double_state* d) {
  const int64_t l = vad_double_level(d->noise);
  d->t_low = dt_div(20 * int64_t{d->noise}, l - 1024);
}

void dt_speech_thresholds(vad_double_state* d) {
  const int64_t l = vad_double_level(d->noise);
  d->t_end = dt_div(200 * int64_t{d->noise}, ((l - 1024) * (l - 2816)) >> 8);
  d->t_high = dt_div(300 * int64_t{d->noise}, ((l - 1024) * (l - 2560)) >> 8);
}

// w frames from r: a run of more than k frames above t sets r to its first frame.
bool dt_run(vad_double_state* d, int32_t t, int32_t k, int32_t w) {
  int32_t count = 0;
  for (int32_t i = d->ref; i < d->ref + w; ++i) {
    count = dt_e(d, i) > t ? count + 1 : 0;
    if (count > k) {
      d->ref = i - count + 1;
      return true;
    }
  }
  return false;
}

void dt_advance(vad_double_state* d) {
  ++d->pos;
  d->noise = 0;
  // Set here as well as after the noise estimate, because process may stop for lack of frames
  // before that and still report a boundary from it.
  d->ref = d->pos + 1;
}

int32_t dt_create(const vad_params& prm, pool* p, void** out) {
  if (prm.sample_rate != 8000 && prm.sample_rate != audio::kSpeechRate) return TONAL_E_ARG;
  // The zeroed block is the starting state: silence, no frames and no noise estimate.
  auto* d = static_cast<vad_double_state*>(pool_calloc(p, sizeof(vad_double_state)));
  if (!d) return TONAL_E_NOMEM;
  d->p = p;
  d->rate = prm.sample_rate;
  d->window_samples = prm.sample_rate / 40;
  *out = d;
  return TONAL_OK;
}

int32_t dt_reset(void* s) {
  auto* d = static_cast<vad_double_state*>(s);
  if (!d) return TONAL_E_ARG;
  // The pool, rate and window length must survive the clearing; destroy needs the pool to free the
  // state.
  pool* p = d->p;
  const int32_t rate = d->rate, w = d->window_samples;
  *d = vad_double_state{};
  d->p = p, d->rate = rate, d->window_samples = w;
  return TONAL_OK;
}

// Stores one energy, then runs the state machine as far as the stored look-ahead allows, so
// decisions trail the input and one call may pass through several states. The end flag is ignored.
int32_t dt_process(void* s, int32_t* status, int32_t* boundary, const int16_t* window, int32_t) {
  auto* d = static_cast<vad_double_state*>(s);
  if (!d || !status || !boundary || !window) return TONAL_E_ARG;
  d->energy[d->n % vad_double_ring] = vad_double_energy(window, d->window_samples, d->rate);
  ++d->n;
  bool go = true;
  // While held, energies are still stored but nothing advances until notify changes the state.
  while (go && d->pos < d->n && d->state != dt_held) {
    if (d->noise == 0) {
      if (d->n - d->pos < 3) break;
      const int32_t level = static_cast<int32_t>((int64_t{dt_e(d, d->pos)} + dt_e(d, d->pos + 1) + dt_e(d, d->pos + 2)) / 3);
      if (level < 1) {
        ++d->pos;
        continue;
      }
      d->noise = level;
      d->ref = d->pos + 1;
      dt_start_threshold(d);
    }
    switch (d->state) {
      case dt_silence:
      case dt_after:
        if (d->n - d->ref < 20) {
          go = false;
        } else if (dt_run(d, d->t_low, 5, 20)) {
          // The onset is kept apart from r, which the next run search moves again. That search
          // needs 20 frames from the new r: a run found at 12 waits until 32 frames are stored.
          d->start = d->ref;
          dt_speech_thresholds(d);
          d->state = dt_onset;
        } else {
          dt_advance(d);
        }
        break;
      case dt_onset:
        if (d->n - d->ref < 20) {
          go = false;
        } else if (dt_run(d, d->t_high, 4, 20)) {
          // Goes back to the onset so that speech is walked from its first frame. Stopping here
          // reports that frame's number plus one as the boundary before the walk moves it.
          d->pos = d->start;
          d->ref = d->start + 1;
          d->end = std::min(d->start, d->n);
          d->state = dt_speech;
          go = false;
        } else {
          d->state = dt_silence;
          // The position has not moved since the noise was estimated, so the search resumes one
          // frame after it, not after the failed onset.
          dt_advance(d);
        }
        break;
      case dt_speech:
        // The position stays on the quiet frame while the end state looks at the 50 frames after
        // it.
        if (dt_e(d, d->pos) < d->t_low) {
          d->state = dt_end;
          d->ref = d->pos + 1;
        } else {
          ++d->pos;
        }
        d->end = std::min(d->pos, d->n);
        break;
      case dt_end:
        if (d->n - d->ref < 50) {
          d->end = std::min(d->pos, d->n);
          // Four frames in a row above t_end mean a pause inside speech; the walk then resumes
          // just after the quiet frame, not at the run.
          go = false;
        } else if (dt_run(d, d->t_end, 3, 50)) {
          ++d->pos;
          d->state = dt_speech;
        } else {
          d->state = dt_after;
          d->ref = d->pos + 1;
          // Forces a fresh noise estimate, and with it a new t_low, before the next onset search.
          d->noise = 0;
          go = false;
        }
        break;
      default:
        go = false;
        break;
    }
  }
  *status = d->state;
  *boundary = std::max(d->ref, d->end);
  return TONAL_OK;
}

int32_t dt_destroy(void* s) {
  auto* d = static_cast<vad_double_state*>(s);
  if (!d) return TONAL_E_ARG;
  pool_free(d->p, d);
  return TONAL_OK;
}

int32_t dt_notify(void* s, int32_t status) {
  auto* d = static_cast<vad_double_state*>(s);
  if (!d) return TONAL_E_ARG;
  // A rejected onset drops its noise estimate too, whereas 2 resumes speech with the thresholds
  // already set. Other statuses change nothing.
  if (status == 0) d->noise = 0, d->state = dt_silence;
  else if (status == 2) d->state = dt_speech;
  else if (status == 5) d->state = dt_held;
  return TONAL_OK;
}

}  // namespace

int32_t vad_double_level(int32_t v) {
  // The logarithm has 22 fractional bits; the addend is ln 1024 in that scale, and the shift
  // leaves 8.
  return static_cast<int32_t>((int64_t{fixed_ln_q22(static_cast<uint64_t>(std::max(v, 1)))} + 29072700) >> 14);
}

int32_t vad_double_energy(const int16_t* x, int32_t n, int32_t rate) {
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += x[i];
  const int64_t m = sum / n;
  int64_t e = 0;
  // The mean is removed first, so a constant window gives just 390. At 16000 Hz samples
  // alternating between 1000 and -1000 add 977 each: 400 x 977 / 2 + 390 = 195790.
  for (int32_t i = 0; i < n; ++i) e += ((x[i] - m) * (x[i] - m) + 512) >> 10;
  return static_cast<int32_t>(std::min<int64_t>((rate == audio::kSpeechRate ? e / 2 : e) + 390, INT32_MAX));
}

// Without extern a const object here would be private to this source file.
extern const vad_decider_ops vad_double_ops = {dt_create, dt_reset, dt_reset, dt_process, dt_destroy, dt_notify};

}  // namespace tonal
