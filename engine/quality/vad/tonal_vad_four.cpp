// The four-threshold decider: frame levels in 1/2048 dB, thresholds from the statistics and two
// clusters of the first 50 frames, a rising / speech / falling machine over them with a burst
// rule for short loud stretches, and the status reported to the engine.
#include <algorithm>
#include <cstdlib>

#include "audio/format/audio_format.h"
#include "engine/quality/fixed/tonal_cepstra.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_vad_decider.h"

namespace tonal {
namespace {

constexpr int32_t ft_end_gap = 35;     // frames of quiet after speech that end it
constexpr int32_t ft_burst_keep = 34;  // a pending burst older than this is dropped
constexpr int32_t ft_onset_len = 20;   // frames from the onset before speech starts

// The levels lie in a ring, so i must be among the last vad_four_ring frames.
int32_t ft_e(const vad_four_state* f, int32_t i) { return f->energy[i % vad_four_ring]; }

// Runs once, on the frames from a onwards, and sets the four thresholds. In each case below t1 <
// t3 < t2 < t4, and the state machine relies on that order.
void ft_statistics(vad_four_state* f) {
  const int32_t from = f->a, n = vad_four_stats_frames;
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += ft_e(f, from + i);
  const int64_t mu = sum / n;
  int64_t d1 = 0, var = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t dv = ft_e(f, from + i) - mu;
    d1 += dv < 0 ? -dv : dv;
    // Shifting before and after squaring keeps the sum small: a deviation of 2048 (1 dB) becomes
    // 256 and adds 4096.
    const int64_t s = dv >> 3;
    var += (s * s) >> 4;
  }
  // The added 1 keeps the variance above zero when all levels are equal.
  var = var / n + 1;
  // Two-centre clustering that starts about 0.1 dB either side of the mean and ends when neither
  // centre moves, or after 11 passes.
  int64_t c1 = mu - 205, c2 = mu + 205, d2 = 0;
  for (int pass = 0; pass < 11; ++pass) {
    int64_t s1 = 0, s2 = 0, n1 = 0, n2 = 0;
    d2 = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int64_t e = ft_e(f, from + i), l = std::llabs(e - c1), u = std::llabs(e - c2);
      if (l < u) s1 += e, ++n1, d2 += l;
      else s2 += e, ++n2, d2 += u;
    }
    // A cluster that drew no frame falls back to the mean, which avoids a division by zero. With
    // equal levels every frame goes to the second cluster and both centres end at the mean.
    const int64_t nc1 = n1 ? s1 / n1 : mu, nc2 = n2 ? s2 / n2 : mu;
    const bool same = nc1 == c1 && nc2 == c2;
    c1 = nc1, c2 = nc2;
    if (same) break;
  }
  const int64_t root = std::max<int64_t>(fixed_sqrt(static_cast<uint32_t>(std::min<int64_t>(var, UINT32_MAX))), 1);
  // Divides by the frame count and the spread, so d1 (distance to the mean) and d2 (distance to
  // the nearer centre) compare independently of how widely the levels vary.
  const int64_t r = (int64_t{1} << 30) / (int64_t{n} * 512 * root);
  d1 = (d1 * r) >> 15;
  d2 = (d2 * r) >> 15;
  if (c1 > c2) std::swap(c1, c2);
  const int64_t dd = c2 - c1;
  int64_t t[4];
  // Centres less than 7 dB apart that fit hardly better than the mean count as one level, and the
  // thresholds sit 2, 5, 3 and 8 dB above it.
  if (d1 < d2 + 819 && dd < 14336) {
    t[0] = mu + 4096, t[1] = mu + 10240, t[2] = mu + 6144, t[3] = mu + 16384;
  } else if (d1 > d2 + 819 && dd > 24576) {
    // Clearly separate clusters put the thresholds at about 0.1, 0.3, 0.2 and 0.6 of the way up.
    // With c1 at 30 dB and c2 at 50 dB that is roughly 32, 36, 34 and 42 dB.
    t[0] = c1 + 205 * dd / 2048, t[1] = c1 + 614 * dd / 2048, t[2] = c1 + 410 * dd / 2048, t[3] = c1 + 1229 * dd / 2048;
  } else if (c1 + 410 * dd / 2048 < mu) {
    // In between, the base is the lower centre when the mean lies more than a fifth of the
    // distance above it, and the mean otherwise.
    t[0] = c1 + 2048, t[1] = c1 + 8192, t[2] = c1 + 4096, t[3] = c1 + 16384;
  } else {
    t[0] = mu + 2048, t[1] = mu + 8192, t[2] = mu + 4096, t[3] = mu + 16384;
  }
  f->mean = static_cast<int32_t>(mu), f->c1 = static_cast<int32_t>(c1), f->c2 = static_cast<int32_t>(c2);
  f->d1 = static_cast<int32_t>(d1), f->d2 = static_cast<int32_t>(d2);
  f->t1 = static_cast<int32_t>(t[0]), f->t2 = static_cast<int32_t>(t[1]);
  f->t3 = static_cast<int32_t>(t[2]), f->t4 = static_cast<int32_t>(t[3]);
  f->ready = true;
}

void ft_drop_stale_burst(vad_four_state* f, int32_t q) {
  // Stale means that the burst ended before a, the frame up to which all is settled, or more than
  // 34 frames ago.
  if (f->burst_pending && (f->burst_end < f->a || q - f->burst_end > ft_burst_keep)) f->burst_pending = false;
}

// Leaves a and out_end to the caller, which sets both to the current frame.
void ft_start_speech(vad_four_state* f, int32_t start) {
  f->out_start = start;
  f->start_set = true;
  f->start_bytes = int64_t{start} * f->shift_bytes;
  f->in_speech = 1;
  f->burst_pending = false;
}

void ft_end_speech(vad_four_state* f) {
  f->out_end = std::min(f->a, f->n);
  f->end_bytes = int64_t{f->out_end} * f->shift_bytes;
  f->start_set = false;
  f->after_end = f->n - f->a + 1;
  f->sub = 1;
  f->in_speech = 2;
}

// One frame of the machine; may rewind q (the loop adds 1 after).
void ft_step(vad_four_state* f) {
  const int32_t q = f->q, x = ft_e(f, q);
  // Stays set over later frames until a reset or a refused onset; speech cannot start without it.
  if (x >= f->t4) f->loud = true;
  f->prev_sub = f->sub;
  // The code's digits are the old and the new state: 1 quiet, 2 rising, 3 speech, 4 falling.
  // Entering speech takes t2 but falling back to quiet takes a level below t3, so small dips
  // between the two do not end it.
  switch (f->sub) {
    case 1: f->code = x < f->t1 ? 11 : 12; f->sub = x < f->t1 ? 1 : 2; break;
    case 2: f->code = x < f->t1 ? 21 : (x < f->t2 ? 22 : 23); f->sub = x < f->t1 ? 1 : (x < f->t2 ? 2 : 3); break;
    case 3: f->code = x < f->t2 ? 34 : 33; f->sub = x < f->t2 ? 4 : 3; break;
    case 4: f->code = x < f->t3 ? 41 : (x < f->t2 ? 44 : 43); f->sub = x < f->t3 ? 1 : (x < f->t2 ? 4 : 3); break;
    default: return;
  }
  switch (f->code) {
    case 12:
      f->rise_start = q;
      [[fallthrough]];
    case 11:
    case 21:
    case 22:
      if (f->in_speech == 1 && q - f->a >= ft_end_gap) {
        ft_end_speech(f);
        // Goes back to the end of speech so that the quiet frames are judged again as silence.
        // With a at 100 the end is found at q 135, and the loop goes on from 101.
        f->q = f->a = f->out_end;
      } else if (f->in_speech != 1) {
        int32_t d = q;
        // A recent burst holds a back at its start, so that speech following soon after can still
        // begin there.
        if (f->burst_pending && q - f->burst_end < ft_end_gap) d = f->burst_start;
        else f->burst_pending = false;
        f->a = std::max(f->a, d);
      }
      break;
    case 23:
      // A steep rise starts at its first frame, a slow one where t2 was crossed: with rise_start
      // 40, reaching speech at 42 gives 40, while reaching it at 43 gives 43.
      f->rise_point = q - f->rise_start < 3 ? f->rise_start : q;
      break;
    case 33:
      if (f->in_speech != 1) {
        ft_drop_stale_burst(f, q);
        // A burst still pending counts as part of this speech, so its frames add to the 20 needed
        // and speech starts at the burst.
        const int32_t onset = f->burst_pending ? f->burst_start : f->rise_point;
        if (q - onset >= ft_onset_len && f->loud) ft_start_speech(f, std::max(f->a, onset));
      }
      if (f->in_speech == 1) f->a = f->out_end = q;
      break;
    case 34:
      f->fall_start = q;
      break;
    case 41: {
      f->fall_point = q - f->fall_start <= 10 ? q : f->fall_start;
      if (f->in_speech == 1) {
        // With fall_start 80, quiet at 82 puts the end at 83, while quiet at 86 or 95 puts it at
        // 81: a slow fall is not counted as speech.
        const int32_t end = f->fall_point - f->fall_start < 3 ? f->fall_point + 1 : f->fall_start + 1;
        f->a = f->out_end = end;
        break;
      }
      ft_drop_stale_burst(f, q);
      const int32_t len = f->fall_point - f->rise_point;
      // Under 10 frames the stretch is dropped. From 20 on, with a loud frame, it is speech at
      // once. Anything else waits as a burst for speech to follow.
      if (len < 10) {
        f->a = std::max(f->a, q);
      } else if (len >= 20 && f->loud) {
        ft_start_speech(f, f->rise_point);
        f->a = f->out_end = q;
      } else {
        f->burst_pending = true;
        f->burst_start = f->rise_point;
        f->burst_end = f->fall_point;
      }
      break;
    }
    default:
      break;
  }
}

int32_t ft_create(const vad_params& prm, pool* p, void** out) {
  if (prm.sample_rate != 8000 && prm.sample_rate != audio::kSpeechRate) return TONAL_E_ARG;
  auto* f = static_cast<vad_four_state*>(pool_calloc(p, sizeof(vad_four_state)));
  if (!f) return TONAL_E_NOMEM;
  f->p = p;
  f->window_samples = prm.sample_rate / 40;
  f->shift_bytes = prm.shift_bytes;
  f->sub = 1;
  *out = f;
  return TONAL_OK;
}

int32_t ft_reset(void* s) {
  auto* f = static_cast<vad_four_state*>(s);
  if (!f) return TONAL_E_ARG;
  pool* p = f->p;
  // Zeroing the record would lose the pool and the sizes set at creation, so they are carried
  // over.
  const int32_t w = f->window_samples, shift = f->shift_bytes;
  *f = vad_four_state{};
  f->p = p, f->window_samples = w, f->shift_bytes = shift;
  f->sub = 1;
  return TONAL_OK;
}

int32_t ft_process(void* s, int32_t* status, int32_t* boundary, const int16_t* window, int32_t end_flag) {
  auto* f = static_cast<vad_four_state*>(s);
  if (!f || !status || !boundary || !window) return TONAL_E_ARG;
  f->energy[f->n % vad_four_ring] = vad_four_energy(window, f->window_samples);
  ++f->n;
  const int32_t start0 = f->out_start, end0 = f->out_end, q0 = f->q;
  if (!f->ready && f->n - f->a >= vad_four_stats_frames) ft_statistics(f);
  // The level was stored above, so frames that arrive while parked are not lost; the loop below
  // catches up on them after release.
  if (f->parked) {
    *status = 5;
    *boundary = f->out_end;
    return TONAL_OK;
  }
  // Until the statistics are ready q stands still; then the loop runs through all the frames
  // gathered so far in one call.
  if (f->ready)
    for (; f->q < f->n; ++f->q) ft_step(f);
  if (end_flag == 2 && f->in_speech == 1) ft_end_speech(f);
  // The status follows from what moved during this call. In silence q is reported as the boundary,
  // so that the engine's silence and time-out counts go on; during speech it is out_end.
  int32_t b = f->out_end;
  const bool end_moved = f->out_end != end0, start_moved = f->out_start != start0, q_moved = f->q != q0;
  switch (f->status) {
    case 0:
      if (end_moved) f->status = 1, b = f->out_start;
      else if (q_moved) b = f->q;
      break;
    case 1:
      if (f->q != f->a) f->status = 3;
      if (end_moved) f->status = 2;
      break;
    case 2:
      f->status = end_moved ? 2 : 3;
      break;
    case 3:
      if (end_moved) f->status = 2;
      // Comes second on purpose: once a has moved past the end of speech, status 4 wins over 2.
      if (f->out_end != f->a) f->status = 4;
      break;
    default:  // 4
      if (start_moved) f->status = 1, b = f->out_start;
      else if (q_moved) b = f->q;
      break;
  }
  *status = f->status;
  *boundary = b;
  return TONAL_OK;
}

int32_t ft_destroy(void* s) {
  auto* f = static_cast<vad_four_state*>(s);
  if (!f) return TONAL_E_ARG;
  pool_free(f->p, f);
  return TONAL_OK;
}

int32_t ft_notify(void* s, int32_t status) {
  auto* f = static_cast<vad_four_state*>(s);
  if (!f) return TONAL_E_ARG;
  if (status == 0) {
    // The model check turned the onset away: the machine starts over in silence, and the speech it
    // had started is forgotten (else its next frame would report that speech again).
    if (f->parked) f->code = f->saved_code;
    f->parked = false;
    f->sub = 1;
    f->loud = false;
    f->status = 0;
    if (f->in_speech == 1) f->in_speech = 0;
    f->start_set = false;
    f->burst_pending = false;
  } else if (status == 5) {
    // The engine sends 5 with every frame the check gathers, so the state is saved on the first
    // one only; a second save would overwrite it with 5.
    if (!f->parked) f->saved_sub = f->sub, f->saved_code = f->code, f->parked = true;
    f->sub = 5, f->code = 5, f->status = 5;
  } else if (status == 2) {
    if (f->parked) f->sub = f->saved_sub, f->code = f->saved_code, f->parked = false;
    f->status = 2;
  }
  return TONAL_OK;
}

}  // namespace

int32_t vad_four_energy(const int16_t* x, int32_t n) {
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += x[i];
  // Removes the constant offset, so that a window of equal samples has no energy.
  const int64_t m = (sum + n / 2) / n;
  // The starting value keeps the logarithm's argument above zero for such a window.
  int64_t a = 2400;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t d = (x[i] - m) >> 2;
    a += (d * d + 8) >> 4;
  }
  const int64_t ln = fixed_ln_q22(static_cast<uint64_t>(a));
  // Turns the natural logarithm into 1/2048 dB: 10 / ln 10 is about 4.3429, and times 2^15 that is
  // about 142310.
  return static_cast<int32_t>((((ln + 16384) >> 15) * 142310 + 1024) >> 11);
}

// One reset function fills two slots, and extern gives the const table the external linkage it
// would otherwise lack.
extern const vad_decider_ops vad_four_ops = {ft_create, ft_reset, ft_reset, ft_process, ft_destroy, ft_notify};

const vad_decider_ops* vad_decider_for(uint8_t type) {
  extern const vad_decider_ops vad_double_ops;
  switch (type) {
    case vad_double_threshold:
    case vad_double_threshold_model: return &vad_double_ops;
    case vad_four_threshold:
    case vad_four_threshold_model: return &vad_four_ops;
    // A type without a decider gives null, which ve_build turns into TONAL_E_ARG.
    default: return nullptr;
  }
}

}  // namespace tonal
