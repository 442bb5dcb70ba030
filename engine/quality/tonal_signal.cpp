/*
 * Turns the pieces a caller writes into one contiguous run of 16-bit samples and looks after the
 * storage around it. A piece passes the head check, the two leading-audio filters, compaction or
 * growth of the window, the high-pass filter and finally the front and tail copies; a return
 * before compaction leaves the held samples untouched. Init comes before intake, reset rewinds the
 * state but keeps the buffers, and release frees them. Buffers and lists come from the pool passed
 * in, whereas the transform plans, their lock and the count of live sets are shared by the whole
 * process.
 */
#include "engine/quality/tonal_signal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "audio/format/audio_format.h"
#include "audio/format/wav_file.h"
#include "engine/framework/log.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"

namespace tonal {
namespace {

// Holds the plan spin lock: compare-and-exchange 0 -> 1 in a busy loop, 0 again on release.
class plan_lock_guard {
 public:
  plan_lock_guard() {
    int expected = 0;
    while (!plan_spin_lock().compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
      // A failed exchange stores the value it found in `expected`; without putting 0 back, the
      // next try would match a held lock and enter. The lock is not recursive, so a holder must
      // not call `spectral_release`.
      expected = 0;
      std::this_thread::yield();
    }
  }
  ~plan_lock_guard() { plan_spin_lock().store(0, std::memory_order_release); }
  plan_lock_guard(const plan_lock_guard&) = delete;
  plan_lock_guard& operator=(const plan_lock_guard&) = delete;
};

// Sets of plans alive in the process, counted under the spin lock: when the last set goes, the
// planner's own memory is released too (nothing else in the process makes transform plans), so a
// library unloaded with its transform library leaves nothing behind.
int32_t& plan_sets_alive() {
  static int32_t alive = 0;
  return alive;
}

// Samples in 10 ms; every rate other than 8000 is treated as 16000.
int32_t signal_frame_samples(const params& prm) { return prm.sample_rate == 8000 ? 80 : 160; }

// Bytes of 16-bit audio for two frame counts plus 240 samples. With 10 and 5 frames: 1600 + 800 +
// 240 = 2640 samples, 5280 bytes, or half of that at 8000. A negative sum gives 0.
uint32_t signal_stretch_bytes(int32_t min_frames, int32_t check_frames, const params& prm) {
  int64_t samples = int64_t(min_frames) * 160 + int64_t(check_frames) * 160 + 240;
  if (prm.sample_rate == 8000) samples /= 2;
  if (samples < 0) samples = 0;
  return static_cast<uint32_t>(samples * 2);
}

// The level array and its capacity are saved around the clearing because the record is their only
// holder; losing them would leak the block.
void stats_init(statistics* st) {
  float* levels = st->frame_levels;
  const int32_t capacity = st->frame_capacity;
  std::memset(static_cast<void*>(st), 0, sizeof(statistics));
  st->frame_levels = levels;
  st->frame_capacity = capacity;
  if (levels) std::memset(levels, 0, sizeof(float) * static_cast<size_t>(capacity));
  st->speech_peak = 10;
  st->speech_trough = -10;
  st->nonspeech_peak = 10;
  st->nonspeech_trough = -10;
}

// Reads each `next` before freeing the piece that holds it. Clearing the record afterwards also
// drops the `read` cursor, which would otherwise point at freed memory.
void audio_list_release(audio_list* l, pool* p) {
  for (audio_piece* a = l->head; a;) {
    audio_piece* next = a->next;
    pool_free(p, a);  // the samples live in the same block
    a = next;
  }
  *l = audio_list{};
}

void segments_release(segment_list* l, pool* p) {
  for (segment* s = l->head; s;) {
    segment* next = s->next;
    pool_free(p, s);
    s = next;
  }
  *l = segment_list{};
}

// Accepts a half-made set: null plans are skipped and the frees ignore null. Plans go before the
// buffers they were made on.
void spectral_release(spectral_tables* t) {
  {
    plan_lock_guard lock;
    if (t->forward512) fftwf_destroy_plan(t->forward512);
    if (t->forward1024) fftwf_destroy_plan(t->forward1024);
    if (t->inverse1024) fftwf_destroy_plan(t->inverse1024);
    // `counted` is tested first so that a set that failed before being counted does not lower the
    // count. A cleanup while another set lives would leave that set's plans unusable.
    if (t->counted && --plan_sets_alive() == 0) fftwf_cleanup();
  }
  fftwf_free(t->in512);
  fftwf_free(t->out512);
  fftwf_free(t->in1024);
  fftwf_free(t->out1024);
  fftwf_free(t->back1024);
  delete[] t->cosine;
  *t = spectral_tables{};
}

namespace {

// A set's buffers and, under the spin lock, its plans (counted among the live sets): false when a
// buffer or a plan could not be made (the set is then released as it stands).
bool make_plans(spectral_tables* t) {
  // The caller holds the spin lock. A real transform of n points yields n/2 + 1 complex values, so
  // the outputs hold 257 and 513.
  t->in512 = fftwf_alloc_real(512);
  t->out512 = fftwf_alloc_complex(512 / 2 + 1);
  t->in1024 = fftwf_alloc_real(1024);
  t->out1024 = fftwf_alloc_complex(1024 / 2 + 1);
  t->back1024 = fftwf_alloc_real(1024);
  if (!t->in512 || !t->out512 || !t->in1024 || !t->out1024 || !t->back1024) return false;
  t->forward512 = fftwf_plan_dft_r2c_1d(512, t->in512, t->out512, FFTW_ESTIMATE);
  t->forward1024 = fftwf_plan_dft_r2c_1d(1024, t->in1024, t->out1024, FFTW_ESTIMATE);
  // The inverse reads the forward transform's output buffer and may overwrite it, so a spectrum
  // needed later has to be copied first. FFTW does not normalise: forward then inverse multiplies
  // the samples by 1024.
  t->inverse1024 = fftwf_plan_dft_c2r_1d(1024, t->out1024, t->back1024, FFTW_ESTIMATE);
  // Counted even if a plan came out null, so the release that follows a failure lowers the count
  // by the same one.
  t->counted = 1;
  ++plan_sets_alive();
  return t->forward512 && t->forward1024 && t->inverse1024;
}

// One set of plans made with the first instance's and kept until the library is unloaded (its
// destructor releases it like any set). FFTW frees its twiddle tables with the last plan that
// uses them and forgets its plans at the cleanup, so without it every instance (an instance an
// answer) planned its transforms from nothing again: trigonometric tables and the planner's
// hashes, more than the answer's transforms themselves.
struct warm_set {
  spectral_tables set{};
  bool made = false;
  ~warm_set() {
    if (made) spectral_release(&set);
  }
};

warm_set& warm() {
  static warm_set w;
  return w;
}

}  // namespace

// The cosine table of 12 cepstra over 24 channels and the plans of 512 (the first power of two
// reaching a 400-sample window) and 1024 points (reaching 825), made one at a time in the process
// (while the warm set, which the first call makes, holds FFTW's tables).
int32_t spectral_init(spectral_tables* t) {
  *t = spectral_tables{};
  t->cosine = new float[cosine_entries];
  t->cosine[0] = static_cast<float>(std::sqrt(2.0 / 24.0));
  // Row i starts at 1 + (i - 1) x 24. For i = 2, j = 3 the entry is 1 + 24 + 3 = 28 and holds
  // cos(7 pi / 24); the last one is 288, which fills the table.
  for (int i = 1; i <= 12; ++i)
    for (int j = 0; j < 24; ++j)
      t->cosine[1 + (i - 1) * 24 + j] = static_cast<float>(std::cos(i * (j + 0.5) * M_PI / 24.0));
  bool made;
  {
    plan_lock_guard lock;
    if (!warm().made) {
      // Set before the attempt, so a warm set that fails is not tried again; what it did get is
      // still released at unload, and the caller's set is made either way.
      warm().made = true;
      make_plans(&warm().set);
    }
    made = make_plans(t);
  }
  if (!made) {
    // Runs after the guard's scope has closed, because the release takes the same lock.
    spectral_release(t);
    return TONAL_E_NOMEM;
  }
  return TONAL_OK;
}

// The wav head of a first piece: its length (0 when none is recognised) or an error.
int32_t intake_head(sample_window* w, const params& prm, const uint8_t* b, uint32_t n, uint32_t* head) {
  *head = static_cast<uint32_t>(audio::StreamHeadLength(b, n));
  // Without a recognised head the bytes are taken as plain samples; an uncommon RIFF start only
  // logs a warning.
  if (!*head) {
    if (n > 4 && audio::StartsWithRiff(b, n)) log_warning("wav head is not common ");
    return TONAL_OK;
  }
  const audio::HeadFields fields = audio::ReadHeadFields(b, n);
  if (!fields.riff) return TONAL_E_RIFF;
  const uint16_t channels = fields.channels;
  const uint32_t rate = fields.sampleRate;
  const uint16_t bits = fields.bitsPerSample;
  if (channels != audio::kSpeechChannels) return TONAL_E_CHANNELS;
  if (bits != audio::kSpeechBits) return TONAL_E_BITS;
  // A different rate is recorded rather than refused, and capped so that it stays positive as a
  // signed value.
  if (rate != prm.sample_rate) w->head_rate = static_cast<int32_t>(rate > 0x7FFFFFFF ? 0x7FFFFFFF : rate);
  return TONAL_OK;
}

// Drops leading zero samples, at most tonal_remove_front_max_frame_cnt x 160 in all.
void intake_leading_zeros(sample_window* w, const params& prm, const int16_t*& at, uint32_t& samples) {
  // The limit is in samples and `zeros_removed` in bytes, hence the halving: a setting of 2 allows
  // 320 samples, or 640 bytes. The count carries over from piece to piece, and `at` and `samples`
  // are the caller's own cursor, moved in place.
  const int64_t limit = int64_t(prm.remove_front_max_frame_cnt) * 160;
  while (samples > 0) {
    if (int64_t(w->zeros_removed / 2) >= limit || *at != 0) {
      w->zeros_done = 1;
      return;
    }
    ++at;
    --samples;
    w->zeros_removed += 2;
  }
  if (int64_t(w->zeros_removed / 2) >= limit) w->zeros_done = 1;
}

// Whether the leading piece is dropped as one-signed (exception) audio.
bool intake_leading_exception(sample_window* w, const params& prm, const int16_t* at, uint32_t samples) {
  // Zero samples count on neither side, so an all-zero piece is kept and ends the test.
  uint32_t positive = 0, negative = 0;
  for (uint32_t i = 0; i < samples; ++i) {
    if (at[i] > 0) ++positive;
    else if (at[i] < 0) ++negative;
  }
  bool drop = false;
  if (positive + negative > 0) {
    if (positive == 0 || negative == 0) {
      // A purely one-signed piece is dropped only when leading-zero removal is switched on as
      // well.
      drop = prm.remove_front_zero == 1;
    } else {
      const double share = double(positive) / double(positive + negative);
      // The bounds are not symmetric: 98 positive of 100 is dropped (0.98), while 2 positive of
      // 100 is kept (0.02).
      drop = share > 0.97 || share < 0.01;
    }
  }
  if (drop) {
    w->exp_dropped += samples * 2;
    // Bounds the loss over several pieces. With pieces of 1280 bytes the fourth brings the sum to
    // 5120; it is still dropped, but the test is over until the next reset.
    if (w->exp_dropped > 4500) w->exp_done = 1;
  } else {
    w->exp_done = 1;
  }
  return drop;
}

// Appends samples to the window, high-passed when asked, without touching the caller's buffer.
void intake_append(sample_window* w, const params& prm, const int16_t* at, uint32_t samples) {
  // Writes at `held`, so the caller must already have made room and set `held` to the unconsumed
  // count.
  int16_t* dst = w->buffer + w->held;
  if (prm.high_pass != 1) {
    std::memcpy(dst, at, samples * 2);
    return;
  }
  float state[4] = {};
  if (w->hp_carried) state[0] = w->hp_x1, state[1] = w->hp_x2, state[2] = w->hp_y1, state[3] = w->hp_y2;
  high_pass_run(at, dst, samples, state);
  if (samples > 2) {
    w->hp_x1 = state[0];
    w->hp_x2 = state[1];
    w->hp_y1 = state[2];
    w->hp_y2 = state[3];
    w->hp_carried = 1;
  }
}

void intake_copies(sample_window* w, const uint8_t* bytes, uint32_t n) {
  // The front copy takes the first bytes since the reset and then stays fixed, while the tail copy
  // slides to keep the latest ones.
  if (w->front_filled < w->front_capacity) {
    const uint32_t take = std::min(n, w->front_capacity - w->front_filled);
    std::memcpy(w->front_copy + w->front_filled, bytes, take);
    w->front_filled += take;
  }
  if (w->tail_capacity == 0) return;
  // Handled apart because the shift below relies on n being smaller than the capacity; otherwise
  // `drop` could exceed `tail_filled` and the unsigned difference would wrap.
  if (n >= w->tail_capacity) {
    std::memcpy(w->tail_copy, bytes + (n - w->tail_capacity), w->tail_capacity);
    w->tail_filled = w->tail_capacity;
    return;
  }
  if (w->tail_filled + n > w->tail_capacity) {
    // With capacity 100, 80 filled and 50 new bytes, 30 are dropped, 50 move down and the new 50
    // fill the rest.
    const uint32_t drop = w->tail_filled + n - w->tail_capacity;
    std::memmove(w->tail_copy, w->tail_copy + drop, w->tail_filled - drop);
    w->tail_filled -= drop;
  }
  std::memcpy(w->tail_copy + w->tail_filled, bytes, n);
  w->tail_filled += n;
}

}  // namespace

void high_pass_run(const int16_t* in, int16_t* out, uint32_t n, float state[4]) {
  float x1 = state[0], x2 = state[1], y1 = state[2], y2 = state[3];
  for (uint32_t i = 0; i < n; ++i) {
    const float x = in[i] / 32768.0f;
    const float y = 0.9862f * x - 1.9724f * x1 + 0.9862f * x2 + 1.9722f * y1 - 0.9726f * y2;
    x2 = x1;
    x1 = x;
    // The history keeps the unclipped output, so clipping affects the written sample but not the
    // recursion.
    y2 = y1;
    y1 = y;
    const float c = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
    float v = c * 32768.0f;
    // +1.0 scales to 32768, one more than an int16_t holds; -1.0 gives -32768, which fits.
    if (v > 32767.0f) v = 32767.0f;
    out[i] = static_cast<int16_t>(v);
  }
  state[0] = x1, state[1] = x2, state[2] = y1, state[3] = y2;
}

std::atomic<int>& plan_spin_lock() {
  static std::atomic<int> lock{0};
  return lock;
}

int32_t signal_init(signal_state* s, pool* p, const params& prm) {
  *s = signal_state{};
  if (prm.max_frames_total_append == 0 || prm.max_frames_once_append == 0) return TONAL_E_ARG;
  sample_window& w = s->window;
  const int64_t rate = prm.sample_rate;
  // 60 seconds with external segments, else 2: at 16000 that is 960000 or 32000 samples.
  w.capacity = static_cast<int32_t>((prm.use_external_vad == 1 ? 60 : 2) * rate);
  const int64_t ceiling = int64_t(prm.max_frames_total_append) * signal_frame_samples(prm);
  // The ceiling is never below the starting capacity, and the upper cap keeps the size in bytes
  // below 2^31.
  w.max_capacity = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(ceiling, w.capacity), 0x3FFFFFFF));
  // The division comes first and drops the remainder: 250 frames give 2, so the limit at 16000 is
  // 32000.
  w.write_limit = static_cast<uint32_t>(rate * (prm.max_frames_once_append / 100));
  w.buffer = static_cast<int16_t*>(pool_alloc(p, size_t(w.capacity) * 2));
  if (!w.buffer) return TONAL_E_NOMEM;
  w.front_capacity = signal_stretch_bytes(prm.front_min_frames, prm.front_check_frames, prm);
  w.tail_capacity = signal_stretch_bytes(prm.tail_min_frames, prm.tail_check_frames, prm);
  w.front_copy = static_cast<uint8_t*>(pool_calloc(p, w.front_capacity));
  w.tail_copy = static_cast<uint8_t*>(pool_calloc(p, w.tail_capacity));
  s->stats.frame_levels = static_cast<float*>(pool_alloc(p, sizeof(float) * stats_level_room));
  s->stats.frame_capacity = stats_level_room;
  // Checked together, since the release copes with any of them being null.
  if (!w.front_copy || !w.tail_copy || !s->stats.frame_levels) {
    signal_release(s, p);
    return TONAL_E_NOROOM;
  }
  // Has to follow the allocation: it keeps the array pointer and clears the array, which
  // `pool_alloc` does not promise to do.
  stats_init(&s->stats);
  const int32_t rc = spectral_init(&s->spectral);
  if (rc != TONAL_OK) {
    signal_release(s, p);
    return rc;
  }
  return TONAL_OK;
}

int32_t signal_intake(signal_state* s, pool* p, const params& prm, const TonalAudioRecord& piece, bool* has_audio) {
  *has_audio = false;
  if (!piece.data) return TONAL_E_ARG;
  sample_window& w = s->window;
  const auto* bytes = static_cast<const uint8_t*>(piece.data);
  uint32_t n = piece.length;

  // The flag is needed besides `received`, which stays 0 while leading pieces are being dropped.
  if (!w.head_checked && w.received == 0) {
    w.head_checked = 1;
    uint32_t head = 0;
    const int32_t rc = intake_head(&w, prm, bytes, n, &head);
    if (rc != TONAL_OK) return rc;
    bytes += head;
    n -= head;
  }
  // The samples of the piece, read without assuming the caller's alignment.
  const uint32_t samples_in = n / 2;
  int16_t* aligned = nullptr;
  const int16_t* at = nullptr;
  if (reinterpret_cast<uintptr_t>(bytes) % alignof(int16_t) == 0) {
    at = reinterpret_cast<const int16_t*>(bytes);
  } else if (samples_in > 0) {
    aligned = static_cast<int16_t*>(pool_alloc(p, samples_in * 2));
    if (!aligned) return TONAL_E_NOMEM;
    std::memcpy(aligned, bytes, samples_in * 2);
    at = aligned;
  }
  // Returns the aligned copy on every path out of the function; when none was made the address is
  // null and the pool ignores it.
  struct free_aligned {
    pool* p;
    int16_t* a;
    ~free_aligned() { pool_free(p, a); }
  } release_aligned{p, aligned};
  uint32_t samples = samples_in;

  if (prm.remove_front_zero == 1 && !w.zeros_done) {
    intake_leading_zeros(&w, prm, at, samples);
    // A piece of nothing but leading zeros is a success with `has_audio` still false.
    if (samples == 0) return TONAL_OK;
  }
  if (prm.remove_front_exp == 1 && !w.exp_done) {
    if (intake_leading_exception(&w, prm, at, samples)) return TONAL_OK;
  }

  if (w.held - w.consumed < 0) return TONAL_E_ARG;
  // An untrimmed piece keeps its odd byte in the length: 7 bytes are 3 samples with length 7, but
  // length 4 once one sample is trimmed.
  const uint32_t length = samples == samples_in ? n : samples * 2;
  if (length == 0 || length > w.write_limit) return TONAL_E_ARG;
  const int32_t unconsumed = w.held - w.consumed;
  // Only unconsumed samples need room, because the consumed ones are discarded below.
  if (int64_t(unconsumed) + samples > w.capacity) {
    if (prm.use_external_vad != 1) return TONAL_E_FULL;
    // Doubles until the samples fit: from 960000, a need of 2000000 goes through 1920000 to
    // 3840000, or to the ceiling if that is lower.
    int64_t grown = w.capacity;
    while (grown < int64_t(unconsumed) + samples && grown < w.max_capacity) grown *= 2;
    if (grown > w.max_capacity) grown = w.max_capacity;
    if (grown < int64_t(unconsumed) + samples) return TONAL_E_FULL;
    auto* bigger = static_cast<int16_t*>(pool_alloc(p, size_t(grown) * 2));
    if (!bigger) return TONAL_E_NOMEM;
    std::memcpy(bigger, w.buffer + w.consumed, size_t(unconsumed) * 2);
    // Growth moves the window, so a pointer into the old buffer is stale after an intake.
    pool_free(p, w.buffer);
    w.buffer = bigger;
    w.capacity = static_cast<int32_t>(grown);
  } else if (w.consumed > 0) {
    std::memmove(w.buffer, w.buffer + w.consumed, size_t(unconsumed) * 2);
  }
  // Added before `consumed` is cleared, so that `consumed_total` stays the position of the
  // buffer's first sample in the whole audio.
  w.consumed_total += w.consumed;
  w.held = unconsumed;
  w.newest = unconsumed;
  intake_append(&w, prm, at, samples);
  w.held = unconsumed + static_cast<int32_t>(samples);
  w.received += samples;
  w.consumed = 0;
  w.last_bytes = length;
  w.last_status = piece.status;
  // Copied from the window rather than the caller's piece, so both copies hold trimmed and
  // filtered samples.
  intake_copies(&w, reinterpret_cast<const uint8_t*>(w.buffer + w.newest), samples * 2);
  *has_audio = true;  // even a piece of one byte reached the window
  return TONAL_OK;
}

// Head detection and leading-audio removal start afresh. Capacities, a grown buffer, the write
// limit and the transform plans stay, so the next audio needs no new init.
void signal_reset(signal_state* s, pool* p) {
  sample_window& w = s->window;
  w.held = 0;
  w.consumed = 0;
  w.consumed_total = 0;
  w.received = 0;
  w.last_bytes = 0;
  w.last_status = 0;
  w.newest = 0;
  w.head_checked = 0;
  w.head_rate = 0;
  w.zeros_removed = 0;
  w.zeros_done = 0;
  w.exp_dropped = 0;
  w.exp_done = 0;
  w.front_filled = 0;
  w.tail_filled = 0;
  w.hp_x1 = w.hp_x2 = w.hp_y1 = w.hp_y2 = 0;
  w.hp_carried = 0;
  w.cut_position = 0;
  w.segments_complete = 0;
  audio_list_release(&s->speech, p);
  audio_list_release(&s->nonspeech, p);
  segments_release(&s->segments, p);
  stats_init(&s->stats);
  s->speech_frames.count = 0;
  s->nonspeech_frames.count = 0;
}

void signal_release(signal_state* s, pool* p) {
  audio_list_release(&s->speech, p);
  audio_list_release(&s->nonspeech, p);
  segments_release(&s->segments, p);
  pool_free(p, s->window.buffer);
  pool_free(p, s->window.front_copy);
  pool_free(p, s->window.tail_copy);
  pool_free(p, s->stats.frame_levels);
  pool_free(p, s->speech_frames.frames);
  pool_free(p, s->nonspeech_frames.frames);
  // A set that was never built, or that `spectral_init` already released on failure, is skipped
  // without taking the process lock.
  if (s->spectral.cosine || s->spectral.in512) spectral_release(&s->spectral);
  *s = signal_state{};
}

int32_t frames_append(frame_store* f, pool* p, const float* frame) {
  if (f->count >= f->capacity) {
    const int32_t grown = f->capacity + frame_growth;
    // The new block is obtained before the old one is freed, so a failure leaves the store intact.
    // A step of 600 frames is 600 x 39 x 4 = 93600 bytes; growing invalidates pointers to earlier
    // frames.
    auto* bigger = static_cast<float*>(pool_alloc(p, sizeof(float) * frame_dims * size_t(grown)));
    if (!bigger) return TONAL_E_NOMEM;
    if (f->frames) std::memcpy(bigger, f->frames, sizeof(float) * frame_dims * size_t(f->count));
    pool_free(p, f->frames);
    f->frames = bigger;
    f->capacity = grown;
  }
  std::memcpy(f->frames + size_t(f->count) * frame_dims, frame, sizeof(float) * frame_dims);
  ++f->count;
  return TONAL_OK;
}

int32_t segments_add(segment_list* l, pool* p, int32_t kind, int32_t start, int32_t end) {
  // Only start and end are compared, so a second segment with the same bounds but another kind is
  // not added.
  for (segment* s = l->head; s; s = s->next)
    if (s->start == start && s->end == end) return TONAL_OK;
  auto* s = static_cast<segment*>(pool_calloc(p, sizeof(segment)));
  if (!s) return TONAL_E_NOMEM;
  s->kind = kind;
  s->start = start;
  s->end = end;
  (l->tail ? l->tail->next : l->head) = s;
  l->tail = s;
  ++l->count;
  return TONAL_OK;
}

int32_t audio_list_add(audio_list* l, pool* p, const int16_t* data, uint32_t bytes, int32_t status) {
  auto* a = static_cast<audio_piece*>(pool_alloc(p, sizeof(audio_piece) + bytes));
  if (!a) return TONAL_E_NOMEM;
  a->next = nullptr;
  // The samples follow the record in the same block, so they must not be freed on their own.
  a->data = reinterpret_cast<int16_t*>(a + 1);
  a->length = bytes;
  a->status = status;
  if (bytes) std::memcpy(a->data, data, bytes);
  (l->tail ? l->tail->next : l->head) = a;
  l->tail = a;
  // A null cursor means that nothing is waiting to be read, so the new piece becomes the next one.
  if (!l->read) l->read = a;
  ++l->count;
  return TONAL_OK;
}

}  // namespace tonal
