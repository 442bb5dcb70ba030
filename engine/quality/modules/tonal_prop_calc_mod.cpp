/*
 * Measures the audio of a recording as it arrives and fills the statistics that the final checks
 * read. Each pc_run first turns the new whole frames of the window into levels, then works through
 * the speech and the non-speech pieces added since the last run. Speech passes through amplitude
 * scanning, framing, pitch analysis and a dropout search; once enough speech frames for a segment
 * have been seen, pc_evaluate closes it. Running sums, the part frame and the last handled pieces
 * live in the module record between runs, so the runs must come in order.
 */
#include "engine/quality/modules/tonal_prop_calc_mod.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/quality/float/tonal_pitch_float.h"
#include "engine/quality/modules/tonal_module_record.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_percentile.h"
#include "engine/quality/tonal_signal.h"

namespace tonal {
namespace {

constexpr double pc_quiet = 1000;          // own variance of a quiet frame
// A variance of 2.25e6 is a standard deviation of 1500.
constexpr double pc_loud_around = 2.25e6;  // the frames before and after a dropout
constexpr double pc_crossing = 0.015;
constexpr int32_t pc_near_peak_run = 160;  // longest run of near-peak samples that counts

// Measures the frame's spread around the mean of all samples so far, this frame included, so a
// shift of level counts as energy. After a frame of all 100, a frame of all 300 has the running
// mean 200 and the variance 10000, where pc_own_variance gives 0.
double pc_running_variance(const int16_t* x, int32_t n, double* sum, int64_t* count) {
  for (int32_t i = 0; i < n; ++i) *sum += x[i];
  *count += n;
  const double mean = *sum / static_cast<double>(*count);
  double v = 0;
  for (int32_t i = 0; i < n; ++i) v += (x[i] - mean) * (x[i] - mean);
  return v / n;
}

double pc_own_variance(const int16_t* x, int32_t n) {
  double mean = 0;
  for (int32_t i = 0; i < n; ++i) mean += x[i];
  mean /= n;
  double v = 0;
  for (int32_t i = 0; i < n; ++i) v += (x[i] - mean) * (x[i] - mean);
  return v / n;
}

double pc_crossing_rate(const int16_t* x, int32_t n) {
  if (n < 2) return 0;
  int64_t s = 0;
  // Crossings are of the level 50, not 0, so faint noise around zero makes none. Each one adds 2
  // to s, hence the 2 in the divisor. In 160 samples two crossings give 4 / 318 = 0.0126, under
  // pc_crossing, and three give 0.0189, over it.
  int prev = x[0] > 50 ? 1 : -1;
  for (int32_t i = 1; i < n; ++i) {
    const int cur = x[i] > 50 ? 1 : -1;
    s += std::abs(cur - prev);
    prev = cur;
  }
  return static_cast<double>(s) / (2.0 * (n - 1));
}

// The counters of speech or of non-speech in the statistics record.
struct pc_side {
  // The members are references, so pc_scan can take the struct by value and still update the
  // statistics record.
  uint32_t& samples;
  uint32_t& positive;
  uint32_t& negative;
  uint32_t& clipped;
  uint32_t& clipped_positive;
  uint32_t& clipped_negative;
  int16_t& peak;
  int16_t& trough;
};

// Filled by position: members of equal type swapped here would still compile and count into the
// wrong field.
pc_side pc_speech(statistics& st) {
  return {st.speech_samples, st.speech_positive, st.speech_negative, st.speech_clipped, st.speech_clipped_positive,
          st.speech_clipped_negative, st.speech_peak, st.speech_trough};
}
pc_side pc_nonspeech(statistics& st) {
  return {st.nonspeech_samples, st.nonspeech_positive, st.nonspeech_negative, st.nonspeech_clipped,
          st.nonspeech_clipped_positive, st.nonspeech_clipped_negative, st.nonspeech_peak, st.nonspeech_trough};
}

// Near-peak runs of samples against the trackers, with the run's largest and smallest sample.
void pc_near_peak(const int16_t* x, int32_t n, int32_t a, int32_t b, pc_side& k) {
  int32_t u, l;
  const int32_t pa = static_cast<int32_t>(0.95 * a), pb = static_cast<int32_t>(0.95 * b);
  // Chooses the near-peak threshold u from the tracked peak and this run's largest sample a. With
  // a peak of 10000, a = 20000 raises the peak, restarts the count, which was made against a lower
  // level, and sets u = 19000. a = 10400 is within 5 percent: the peak moves, the count stays and
  // u = 9880. a = 8000 leaves the peak, with u = 9500. When a is 0 there is no positive sample,
  // and 30000 keeps zeros from counting.
  if (k.peak == 30000 || a == 0) {
    u = 30000;
  } else if (a > 30000) {
    k.peak = 30000, k.clipped_positive = 0, u = 30000;
  } else if (k.peak < pa) {
    k.peak = static_cast<int16_t>(a), k.clipped_positive = 0, u = pa;
  } else if (a < k.peak) {
    u = static_cast<int32_t>(0.95 * k.peak);
  } else {
    k.peak = static_cast<int16_t>(a), u = pa;
  }
  // The same choices mirrored for the negative side.
  if (k.trough == -30000 || b == 0) {
    l = -30000;
  } else if (b < -30000) {
    k.trough = -30000, k.clipped_negative = 0, l = -30000;
  } else if (k.trough > pb) {
    k.trough = static_cast<int16_t>(b), k.clipped_negative = 0, l = pb;
  } else if (k.trough < b) {
    l = static_cast<int32_t>(0.95 * k.trough);
  } else {
    k.trough = static_cast<int16_t>(b), l = pb;
  }
  int32_t run = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (x[i] >= u || x[i] <= l) {
      ++run;
      continue;
    }
    // A run is counted when a sample outside the thresholds ends it: 12 near-peak samples add 12,
    // a run of 161 adds nothing. Its last sample decides the side, and run > 0 guarantees that x[i
    // - 1] exists.
    if (run > 0 && run <= pc_near_peak_run) {
      if (x[i - 1] >= u) k.clipped_positive += static_cast<uint32_t>(run);
      else if (x[i - 1] <= l) k.clipped_negative += static_cast<uint32_t>(run);
    }
    run = 0;
  }
  // Summed afresh, since either part may have been restarted above.
  k.clipped = k.clipped_positive + k.clipped_negative;
}

// Signs, the run's extremes and the near-peak runs of one piece.
void pc_scan(const int16_t* x, int32_t n, int32_t* a, int32_t* b, pc_side k) {
  // Zero counts as positive, so the two signs add up to the samples. The extremes must be complete
  // before pc_near_peak derives its thresholds from them.
  k.samples += static_cast<uint32_t>(n);
  for (int32_t i = 0; i < n; ++i) {
    if (x[i] < 0) ++k.negative;
    else ++k.positive;
    *a = std::max<int32_t>(*a, x[i]);
    *b = std::min<int32_t>(*b, x[i]);
  }
  pc_near_peak(x, n, *a, *b, k);
}

// Receives the pitch analyser's rows: with one static value per frame, values[0] is the frequency,
// [1] and [2] its delta and acceleration, and [3] the strength.
int32_t pc_pitch_frame(void* user, const float* values) {
  auto* m = static_cast<prop_calc_mod*>(user);
  const float p = values[0], c = values[3];
  ++m->pitch_seen;
  if (p == 0 || c == 0) return 0;
  if (p > 0) ++m->block.ctx->signal->stats.voiced_frames;
  ++m->pitch_scored;
  // A strength of practically 1 still counts in pitch_scored, the divisor of the mean, but adds
  // nothing to the sums.
  if (std::fabs(c - 1) <= 0.0001f) return 0;
  if (c > 0.92f) ++m->pitch_high;
  m->score_sum += c;
  m->pitch_sum += p;
  ++m->pitch_summed;
  return 0;
}

void pc_clear_pitch(prop_calc_mod* m) {
  m->pitch_seen = m->pitch_scored = m->pitch_high = m->pitch_summed = 0;
  m->score_sum = m->pitch_sum = 0;
}

// The frames of segments 1 ... index together (0 when there is no such segment).
int64_t pc_target(const segment_list& l, int32_t index) {
  // Segment ends are inclusive: for segments 0 to 9 and 20 to 29, index 2 gives 20 frames, and
  // index 3 gives 0 because there is no third.
  int64_t sum = 0;
  int32_t k = 0;
  for (const segment* g = l.head; g; g = g->next)
    if (++k <= index) sum += int64_t{g->end} - g->start + 1;
  return k >= index ? sum : 0;
}

const segment* pc_segment(const segment_list& l, int32_t index) {
  int32_t k = 0;
  for (const segment* g = l.head; g; g = g->next)
    if (++k == index) return g;
  return nullptr;
}

int32_t pc_evaluate(prop_calc_mod* m, context* c, const segment& g) {
  statistics& st = c->signal->stats;
  // The end is inclusive, hence the + 1; the clamps keep the range within the levels stored so
  // far.
  const int32_t from = std::clamp(g.start, 0, st.frame_count), to = std::clamp(g.end + 1, 0, st.frame_count);
  percentiles pr;
  int32_t rc = percentile_estimate(c->owner, st.frame_levels + from, to - from, &pr);
  if (rc != TONAL_OK) return rc;
  int32_t delivered = 0;
  // The analyser holds frames back for its path and regression. Finishing it sends them through
  // pc_pitch_frame, so this must come before the pitch counters are read.
  if (m->pitch && fpitch_finish(m->pitch, &delivered) != 0) return TONAL_E_NOMEM;
  if (m->score_sum > 0) st.segment_confidence_sum += m->score_sum / static_cast<float>(m->pitch_scored);
  st.segment_pitch_frames = static_cast<int16_t>(st.segment_pitch_frames + m->pitch_seen);
  st.segment_frames = static_cast<int16_t>(st.segment_frames + m->pitch_seen);
  if (m->pitch_scored > 0) {
    st.pitch_confidence_sum += m->score_sum;
    st.pitch_confidence_frames = static_cast<int16_t>(st.pitch_confidence_frames + m->pitch_scored);
  }
  // Weighted by the frames seen, for ed_snr to divide by segment_frames: 100 frames at 30 and 300
  // at 40 average 37.5.
  st.noise_percentile_sum += static_cast<float>(m->pitch_seen) * pr.p15;
  st.speech_percentile_sum += static_cast<float>(m->pitch_seen) * pr.speech;
  // Analyser and counters both start afresh, so the next segment takes nothing from this one.
  if (m->pitch) fpitch_reset(m->pitch);
  pc_clear_pitch(m);
  return TONAL_OK;
}

// Dropouts in one speech piece's frames (own variances and crossing rates).
void pc_dropouts(prop_calc_mod* m, const double* own, const double* crossing, int32_t frames) {
  const double mean = m->speech_frames > 0 ? m->variance_sum / m->speech_frames : 0;
  bool quiet = false;
  int32_t start = 0;
  for (int32_t i = 0; i < frames;) {
    if (own[i] < pc_quiet) {
      if (!quiet) quiet = true, start = i;
      ++i;
      continue;
    }
    if (!quiet) {
      ++i;
      continue;
    }
    // A loud frame has ended the quiet run. Its start moves back over at most four frames with few
    // crossings: for quiet frames 20 to 29 with 18 and 19 also low, start is 18 and the length 12,
    // pre covers 10 to 17, post covers 30 to 37, and the search resumes at 39.
    for (int k = 0; k < 4 && start > 0 && crossing[start - 1] < pc_crossing; ++k) --start;
    double pre = 0, post = 0;
    for (int32_t k = std::max(0, start - 8); k < start; ++k) pre = std::max(pre, own[k]);
    const int32_t post_end = std::min(frames, i + 8);
    for (int32_t k = i; k < post_end; ++k) post = std::max(post, own[k]);
    const int32_t len = i - start;
    // Both sides must be loud in absolute terms and against the mean of all speech frames so far.
    // A quiet run at the start of the piece has pre = 0 and fails here; one that reaches the end
    // does not get this far.
    if (pre >= pc_loud_around && post >= pc_loud_around && len > m->longest_dropout && pre >= mean && post >= mean)
      m->longest_dropout = len;
    quiet = false;
    i = post_end + 1;  // the second frame after those examined for post
  }
}

int32_t pc_speech_piece(prop_calc_mod* m, context* c, const int16_t* data, int32_t n, int32_t* a, int32_t* b) {
  const params& prm = *c->parameters;
  statistics& st = c->signal->stats;
  const int32_t f = prm.sample_rate == 8000 ? 80 : 160;
  pool* p = c->owner;
  int16_t* copy = nullptr;
  if (prm.high_pass == 1 && n > 0) {
    copy = static_cast<int16_t*>(pool_alloc(p, sizeof(int16_t) * static_cast<size_t>(n)));
    if (!copy) return TONAL_E_NOMEM;
    // The filter starts from zero state for each piece, and works on a copy so that the stored
    // piece keeps its samples.
    float state[4] = {};
    high_pass_run(data, copy, static_cast<uint32_t>(n), state);
    data = copy;
  }
  pc_scan(data, n, a, b, pc_speech(st));
  for (int32_t i = 0; i < n; ++i) st.speech_abs_sum += std::abs(int32_t{data[i]});
  // Frames: the part frame carried from the last piece, then this piece's samples.
  const int32_t frames = (m->carried + n) / f;
  // One block holds both arrays, crossing following own; the minimum of 1 keeps the size above 0
  // for a piece too short for a frame.
  auto* own = static_cast<double*>(pool_alloc(p, sizeof(double) * static_cast<size_t>(std::max(frames, 1)) * 2));
  if (!own) {
    pool_free(p, copy);
    return TONAL_E_NOMEM;
  }
  double* crossing = own + std::max(frames, 1);
  int16_t frame[prop_max_frame];
  // With 100 samples carried, a piece of 400 and frames of 160, three frames result: the first
  // takes 60 new samples, used ends at 380 and 20 are carried on.
  int32_t used = 0;  // samples of this piece taken into frames
  int32_t rc = TONAL_OK;
  for (int32_t k = 0; k < frames && rc == TONAL_OK; ++k) {
    const int32_t from_carry = k == 0 ? m->carried : 0;
    std::memcpy(frame, m->carry, sizeof(int16_t) * static_cast<size_t>(from_carry));
    std::memcpy(frame + from_carry, data + used, sizeof(int16_t) * static_cast<size_t>(f - from_carry));
    used += f - from_carry;
    const double v = pc_running_variance(frame, f, &m->speech_sum, &m->speech_count);
    own[k] = pc_own_variance(frame, f);
    crossing[k] = pc_crossing_rate(frame, f);
    m->variance_sum += static_cast<float>(own[k]);
    // Two scales are summed: this offset level for the ratio in ed_snr, and the plain decibels
    // below for the speech level check.
    st.speech_level_sum += prop_energy_level(v);
    const float d = prop_decibel_level(v);
    if (d >= prm.min_speech_energy + 5) ++st.loud_frames;
    // The pitch analyser takes blocks of 160 samples, so the shorter frames used at 8000 bypass
    // it.
    if (m->pitch && f == 160) {
      int32_t delivered = 0;
      if (fpitch_process(m->pitch, frame, &delivered) != 0) rc = TONAL_E_NOMEM;
    }
    ++st.speech_frames;
    st.speech_db_sum += static_cast<int32_t>(d);
    ++m->speech_frames;
    // Both numbers count speech frames from the start of the recording, so a segment is due when
    // the total reaches its cumulative length. While the segment is not yet listed the target is 0
    // and the evaluation waits.
    const int64_t target = pc_target(c->signal->segments, m->segment_index);
    if (target > 0 && m->speech_frames >= target) {
      if (const segment* g = pc_segment(c->signal->segments, m->segment_index)) rc = pc_evaluate(m, c, *g);
      ++m->segment_index;
    }
  }
  // No frame was completed, so carried plus n is below f and the samples join the part frame.
  if (frames == 0) {
    std::memcpy(m->carry + m->carried, data, sizeof(int16_t) * static_cast<size_t>(n));
    m->carried += n;
  } else {
    m->carried = n - used;
    std::memcpy(m->carry, data + used, sizeof(int16_t) * static_cast<size_t>(m->carried));
  }
  if (rc == TONAL_OK) pc_dropouts(m, own, crossing, frames);
  pool_free(p, own);
  pool_free(p, copy);
  return rc;
}

int32_t pc_nonspeech_piece(prop_calc_mod* m, context* c, const int16_t* data, int32_t n, int32_t* a, int32_t* b) {
  const params& prm = *c->parameters;
  statistics& st = c->signal->stats;
  const int32_t f = prm.sample_rate == 8000 ? 80 : 160;
  int16_t* copy = nullptr;
  if (prm.high_pass == 1 && n > 0) {
    copy = static_cast<int16_t*>(pool_alloc(c->owner, sizeof(int16_t) * static_cast<size_t>(n)));
    if (!copy) return TONAL_E_NOMEM;
    float state[4] = {};
    high_pass_run(data, copy, static_cast<uint32_t>(n), state);
    data = copy;
  }
  pc_scan(data, n, a, b, pc_nonspeech(st));
  // Nothing is carried between non-speech pieces: of 400 samples with frames of 160, the last 80
  // enter pc_scan but no level.
  for (int32_t k = 0; k + f <= n; k += f) {
    const double v = pc_running_variance(data + k, f, &m->nonspeech_sum, &m->nonspeech_count);
    ++st.nonspeech_frames;
    st.nonspeech_level_sum += prop_energy_level(v);
  }
  pool_free(c->owner, copy);
  return TONAL_OK;
}

int32_t pc_append_level(context* c, float level) {
  statistics& st = c->signal->stats;
  if (st.frame_count >= st.frame_capacity) {
    // Doubling keeps copies rare, and the minimum serves the first append, when there is no
    // capacity to double. The old array is freed only after the copy, so a failed allocation loses
    // no levels.
    const int32_t room = std::max(st.frame_capacity * 2, stats_level_room);
    auto* bigger = static_cast<float*>(pool_calloc(c->owner, sizeof(float) * static_cast<size_t>(room)));
    if (!bigger) return TONAL_E_NOMEM;
    if (st.frame_levels) std::memcpy(bigger, st.frame_levels, sizeof(float) * static_cast<size_t>(st.frame_count));
    pool_free(c->owner, st.frame_levels);
    st.frame_levels = bigger;
    st.frame_capacity = room;
  }
  st.frame_levels[st.frame_count++] = level;
  return TONAL_OK;
}

int32_t pc_run(module_block* blk) {
  prop_calc_mod* m = module_of<prop_calc_mod>(blk);
  context* c = blk->ctx;
  const params& prm = *c->parameters;
  signal_state& s = *c->signal;
  statistics& st = s.stats;
  sample_window& w = s.window;
  const int32_t f = prm.sample_rate == 8000 ? 80 : 160;
  // 1, 2: the new audio (after the leftover of the last run, which stays in the window), frame by
  // frame, and its whole frames consumed.
  const int32_t begin = w.consumed;
  int32_t end = w.held;
  // The cut position is halved into samples and made relative to the window, then held between
  // what is consumed and what is present.
  if (prm.use_external_vad == 1) end = static_cast<int32_t>(std::clamp<int64_t>(w.cut_position / 2 - w.consumed_total, begin, w.held));
  // The leftover was already counted in the run before. With 500 samples and frames of 160, 480
  // are consumed and 20 remain; if the next run spans 340, only 320 are fresh.
  const int32_t fresh = prm.use_external_vad == 1 ? std::max(0, end - begin - m->leftover) : w.held - w.newest;
  st.audio_bytes += static_cast<uint32_t>(std::max(fresh, 0)) * 2;
  const int32_t frames = std::max(0, end - begin) / f;
  for (int32_t k = 0; k < frames; ++k) {
    const double v = pc_running_variance(w.buffer + begin + k * f, f, &m->all_sum, &m->all_count);
    const int32_t rc = pc_append_level(c, prop_frame_level(v));
    if (rc != TONAL_OK) return rc;
    ++st.level_frames;
    st.level_sum += static_cast<int64_t>(prop_decibel_level(v));
  }
  w.consumed = begin + frames * f;
  m->leftover = std::max(0, end - begin) - frames * f;
  // 3, 4: the speech pieces after the last handled one.
  int32_t a = 0, b = 0;
  // Resumes behind the last piece handled, so that piece must still be in the list with its next
  // pointer intact.
  const audio_piece* piece = m->speech_done ? static_cast<const audio_piece*>(m->speech_done)->next : s.speech.head;
  for (; piece; piece = piece->next) {
    const int32_t rc = pc_speech_piece(m, c, piece->data, static_cast<int32_t>(piece->length / 2), &a, &b);
    // Recorded before the code is tested, so a piece that failed is not counted a second time.
    m->speech_done = piece;
    if (rc != TONAL_OK) return rc;
  }
  st.longest_dropout = m->longest_dropout;
  // 5: the non-speech pieces.
  a = 0, b = 0;
  piece = m->nonspeech_done ? static_cast<const audio_piece*>(m->nonspeech_done)->next : s.nonspeech.head;
  for (; piece; piece = piece->next) {
    const int32_t rc = pc_nonspeech_piece(m, c, piece->data, static_cast<int32_t>(piece->length / 2), &a, &b);
    m->nonspeech_done = piece;
    if (rc != TONAL_OK) return rc;
  }
  return TONAL_OK;
}

void pc_clear(prop_calc_mod* m) {
  float_pitch* pitch = m->pitch;
  module_block block = m->block;
  // Clears the state in front of block. The analyser pointer lies in that range and is put back
  // afterwards, or its memory would be lost.
  std::memset(static_cast<void*>(m), 0, offsetof(prop_calc_mod, block));
  m->pitch = pitch;
  m->block = block;
  // pc_segment and pc_target count segments from 1.
  m->segment_index = 1;
}

int32_t pc_init(module_block* blk) {
  prop_calc_mod* m = module_of<prop_calc_mod>(blk);
  pc_clear(m);
  return fpitch_create(blk->ctx->owner, &blk->ctx->signal->spectral, pc_pitch_frame, m, &m->pitch) == 0 ? TONAL_OK
                                                                                                         : TONAL_E_NOMEM;
}

int32_t pc_fini(module_block* blk) {
  prop_calc_mod* m = module_of<prop_calc_mod>(blk);
  fpitch_destroy(m->pitch);
  // pc_release calls this again, perhaps after the fini slot has run, and must not find the old
  // pointer.
  m->pitch = nullptr;
  return TONAL_OK;
}

int32_t pc_reset(module_block* blk) {
  prop_calc_mod* m = module_of<prop_calc_mod>(blk);
  pc_clear(m);
  if (m->pitch) fpitch_reset(m->pitch);
  return TONAL_OK;
}

void pc_release(module_block* blk) {
  pc_fini(blk);
  module_release<prop_calc_mod>(blk);
}

}  // namespace

// The offset keeps the logarithm finite and flattens quiet frames: a variance of 0 gives about
// 57.0, one of 500000 gives 60.0.
float prop_energy_level(double v) { return static_cast<float>(10.0 * std::log10(v + 500000.0)); }

// The cutoff avoids negative levels and the logarithm of 0; a variance of 32768 gives 50 dB.
float prop_decibel_level(double v) { return v < 0.32768 ? 0.0f : static_cast<float>(10.0 * std::log10(v / 0.32768)); }

float prop_frame_level(double v) {
  // Rounds to 0.1. Near the offset this makes the result coarse: an energy level of 57.0 gives
  // 30.7 and the next step, 57.1, gives 41.1, so a level under 31 in ed_front means a practically
  // silent frame.
  const auto r = [](float x) { return static_cast<float>(static_cast<int32_t>(10.0f * x + 0.5f)) / 10.0f; };
  const float above = std::pow(10.0f, r(prop_energy_level(v)) / 10.0f) - 500000.0f;
  // The 0.1 dB rounding of e(v) leaves at least about 1187 above the offset (digital silence gives
  // 30.7 dB); the logarithm is taken only of what is above it.
  return above > 0 ? r(10.0f * std::log10(above)) : 0.0f;
}

module_block* prop_calc_mod_create(context* c) {
  module_block* b = module_make<prop_calc_mod>(c, pc_init, pc_run, nullptr, pc_fini, pc_reset);
  // The default release would free only the record; this one destroys the analyser first, while
  // its pointer can still be read.
  if (b) b->release = pc_release;
  return b;
}

}  // namespace tonal
