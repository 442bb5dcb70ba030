/*
 * Each run passes the new pieces of both lists through rm_side, whose buffers feed overlapping
 * windows to the two MFCC front ends. These call back rm_frame, which files raw frames in one
 * side's list and adds them to a mean shared by both sides. rm_score then corrects, scores and
 * moves the frames on, so it has to follow both rm_side calls. The final step flushes the front
 * ends, scores what came out and decides check 9 from the statistics record. After that a side
 * feeds nothing more until a reset.
 */
#include "engine/quality/modules/tonal_rate_mod.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/quality/float/tonal_mfcc.h"
#include "engine/quality/float/tonal_pitch_float.h"
#include "engine/quality/modules/tonal_module_record.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_hmm.h"
#include "engine/quality/tonal_instance.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_result.h"

namespace tonal {
namespace {

constexpr uint32_t rm_window_bytes = 2 * mfcc_window;  // 400 samples
constexpr uint32_t rm_step_bytes = 320;                 // 160 samples
// Only these leading values of a frame are summed and mean-corrected; the others reach the stores
// as the front end delivered them.
constexpr int32_t rm_statics = 13;

// Callback of both front ends, so to_speech must be set before any call that can deliver frames.
// The sums and the count grow only after the append succeeded, which keeps the mean in step with
// the frames stored.
int32_t rm_frame(void* user, const float* values) {
  auto* m = static_cast<rate_mod*>(user);
  pool* p = m->block.ctx->owner;
  if (frames_append(m->to_speech ? &m->speech.list : &m->nonspeech.list, p, values) != TONAL_OK) return 1;
  for (int32_t k = 0; k < rm_statics; ++k) m->static_sum[k] += values[k];
  ++m->frames;
  return 0;
}

// When more than 800 bytes are held: feeds every whole 400-sample window of the buffer, one every
// 160 samples ((held - 800) / 320 + 1 windows); the rest moves to the buffer's start.
int32_t rm_drain(rate_mod* m, rate_side& s, statistics& st) {
  if (s.held <= rm_window_bytes || !s.active) return TONAL_OK;
  m->to_speech = &s == &m->speech;
  uint32_t at = 0;
  // With 1120 bytes held, windows start at 0 and 320, `at` ends at 640, and 480 bytes stay behind
  // as the overlap for the next window.
  while (s.held - at >= rm_window_bytes) {
    int16_t window[mfcc_window];
    std::memcpy(window, s.buffer + at, rm_window_bytes);
    if (mfcc_process(s.front, window) != 0) return TONAL_E_NOMEM;
    at += rm_step_bytes;
    ++st.model_frames;
  }
  // Source and target can overlap: of 802 held bytes the 482 left start at offset 320. This needs
  // memmove, not memcpy.
  std::memmove(s.buffer, s.buffer + at, s.held - at);
  s.held -= at;
  return TONAL_OK;
}

bool rm_append(rate_side& s, uint32_t buffer_bytes, const audio_piece& piece) {
  // Compares with the free space instead of adding the lengths: held never exceeds the buffer
  // size, so the subtraction cannot wrap.
  if (piece.length > buffer_bytes - s.held) return false;
  std::memcpy(s.buffer + s.held, piece.data, piece.length);
  s.held += piece.length;
  return true;
}

// The pieces after the last one handled: into the buffer, through the front end.
int32_t rm_side(rate_mod* m, rate_side& s, const audio_list& l, bool speech, context* c) {
  statistics& st = c->signal->stats;
  // Resumes behind the last piece handled, which must therefore still be linked in the list at the
  // next run; a null `done` starts at the head.
  const audio_piece* piece = s.done ? s.done->next : l.head;
  for (; piece; piece = piece->next) {
    if (speech && c->parameters->nonspeech_offline == 1) {
      for (uint32_t k = 0; k < piece->length / 2; ++k) m->abs_sum += std::abs(int32_t{piece->data[k]});
      m->abs_count += piece->length / 2;
    }
    // A piece that does not fit is refused whole, then tried once more after the drain has made
    // room.
    const bool fitted = rm_append(s, m->buffer_bytes, *piece);
    int32_t rc = rm_drain(m, s, st);
    if (rc == TONAL_OK && !fitted) rm_append(s, m->buffer_bytes, *piece);  // still too long: not fed
    s.done = piece;
    if (rc != TONAL_OK) return rc;
  }
  return TONAL_OK;
}

// Mean subtraction, scoring, and the frames into the stores; the lists end empty.
int32_t rm_score(rate_mod* m, context* c) {
  if (m->frames <= 0) return TONAL_OK;
  signal_state& sig = *c->signal;
  float mean[rm_statics];
  // The mean covers speech and non-speech frames together, from the last reset up to now. Frames
  // already moved to the stores keep the mean of their own run.
  for (int32_t k = 0; k < rm_statics; ++k) mean[k] = m->static_sum[k] / static_cast<float>(m->frames);
  const sres::hmm_state* a = hmm_first_state(c->models ? c->models->hmm_set : nullptr, 0);
  const sres::hmm_state* b = hmm_first_state(c->models ? c->models->hmm_set : nullptr, 1);
  for (rate_side* s : {&m->speech, &m->nonspeech}) {
    const bool speech = s == &m->speech;
    frame_store& store = speech ? sig.speech_frames : sig.nonspeech_frames;
    for (int32_t i = 0; i < s->list.count; ++i) {
      float* f = s->list.frames + static_cast<size_t>(i) * frame_dims;
      for (int32_t k = 0; k < rm_statics; ++k) f[k] -= mean[k];
      float la = 0, lb = 0;
      // A frame counts for model A only when both models gave a score and A's is strictly higher;
      // a tie is not counted.
      const bool scored = hmm_frame_score(a, f, &la) && hmm_frame_score(b, f, &lb);
      if (!speech && scored && lb < la) ++sig.stats.model_a_nonspeech_frames;
      const int32_t rc = frames_append(&store, c->owner, f);
      if (rc != TONAL_OK) return rc;
    }
    s->list.count = 0;
  }
  return TONAL_OK;
}

int32_t rm_run(module_block* blk) {
  rate_mod* m = module_of<rate_mod>(blk);
  context* c = blk->ctx;
  int32_t rc = rm_side(m, m->speech, c->signal->speech, true, c);
  if (rc == TONAL_OK) rc = rm_side(m, m->nonspeech, c->signal->nonspeech, false, c);
  if (rc == TONAL_OK) rc = rm_score(m, c);
  return rc;
}

int32_t rm_voiced(void* user, const float* values) {
  if (values[0] > 0 && values[3] != 0) ++*static_cast<int32_t*>(user);
  return 0;
}

// The offline voiced count: every speech piece, scaled by the gain, through a pitch analyser.
int32_t rm_offline(rate_mod* m, context* c) {
  const int64_t mean = m->abs_count > 0 ? m->abs_sum / m->abs_count : 0;
  // The floor of 1 keeps the gain finite when the speech is silent or there was none.
  const int32_t level = std::max<int32_t>(1, static_cast<int16_t>(mean));
  // Brings the mean absolute value to 3000. A mean of 600 gives gain 5: a sample of 1000 becomes
  // 5000, while 7000 would become 35000 and is held at 30000.
  const float gain = 30000.0f / static_cast<float>(10 * level);
  int32_t voiced = 0;
  float_pitch* pitch = nullptr;
  if (fpitch_create(c->owner, &c->signal->spectral, rm_voiced, &voiced, &pitch) != 0) return TONAL_E_NOMEM;
  // The analyser takes 16 kHz frames of 160 samples; at 8000 Hz no frame is voiced.
  const int32_t step = c->parameters->sample_rate == 8000 ? 0 : fpitch_step;
  int16_t frame[fpitch_step] = {};
  int32_t filled = 0, delivered = 0, rc = TONAL_OK;
  for (const audio_piece* p = step ? c->signal->speech.head : nullptr; p && rc == TONAL_OK; p = p->next) {
    for (uint32_t k = 0; k < p->length / 2 && rc == TONAL_OK; ++k) {
      const float v = std::clamp(std::trunc(static_cast<float>(p->data[k]) * gain), -30000.0f, 30000.0f);
      // `filled` runs on across pieces, so a frame may join the end of one with the start of the
      // next; a last part frame is not analysed.
      frame[filled++] = static_cast<int16_t>(v);
      if (filled == step) {
        if (fpitch_process(pitch, frame, &delivered) != 0) rc = TONAL_E_NOMEM;
        filled = 0;
      }
    }
  }
  if (rc == TONAL_OK && fpitch_finish(pitch, &delivered) != 0) rc = TONAL_E_NOMEM;
  fpitch_destroy(pitch);
  m->offline_voiced = voiced;
  return rc;
}

int32_t rm_final(module_block* blk) {
  rate_mod* m = module_of<rate_mod>(blk);
  context* c = blk->ctx;
  if (c->parameters->nonspeech_offline == 1) {
    const int32_t rc = rm_offline(m, c);
    if (rc != TONAL_OK) return rc;
  }
  for (rate_side* s : {&m->speech, &m->nonspeech}) {
    if (!s->active) continue;
    // Set before the flush, because frames it delivers still arrive through rm_frame and need the
    // right list.
    m->to_speech = s == &m->speech;
    s->active = false;
    if (mfcc_flush(s->front) != 0) return 1;
  }
  const int32_t rc = rm_score(m, c);
  if (rc != TONAL_OK) return rc;
  // -1 selects the voiced count of the statistics record; an offline count of 0 is a real result
  // and is used.
  return rate_decide_noise(c, c->parameters->nonspeech_offline == 1 ? m->offline_voiced : -1);
}

// Shared by init and reset: empties the state but keeps the buffers, lists and front ends
// allocated for the next recording.
void rm_clear(rate_mod* m) {
  for (rate_side* s : {&m->speech, &m->nonspeech}) {
    s->held = 0;
    s->done = nullptr;
    s->list.count = 0;
    s->active = true;
    if (s->front) mfcc_reset(s->front);
  }
  if (m->static_sum) std::memset(m->static_sum, 0, sizeof(float) * rm_statics);
  m->frames = 0;
  m->to_speech = false;
  m->abs_sum = m->abs_count = 0;
  m->offline_voiced = 0;
}

// Also cleans up after a failed init and runs again from rm_release, so each pointer is nulled
// once its memory is freed.
int32_t rm_fini(module_block* blk) {
  rate_mod* m = module_of<rate_mod>(blk);
  pool* p = blk->ctx->owner;
  for (rate_side* s : {&m->speech, &m->nonspeech}) {
    mfcc_destroy(s->front);
    s->front = nullptr;
    pool_free(p, s->buffer);
    s->buffer = nullptr;
    pool_free(p, s->list.frames);
    s->list = frame_store{};
  }
  pool_free(p, m->static_sum);
  m->static_sum = nullptr;
  return TONAL_OK;
}

int32_t rm_init(module_block* blk) {
  rate_mod* m = module_of<rate_mod>(blk);
  context* c = blk->ctx;
  // Sized in samples, then doubled to bytes: a write limit of 1000 gives 2 x 5800 = 11600 bytes
  // for each side.
  m->buffer_bytes = 2 * (5 * c->signal->window.write_limit + 800);
  m->static_sum = static_cast<float*>(pool_calloc(c->owner, sizeof(float) * rm_statics));
  bool ok = m->static_sum != nullptr;
  for (rate_side* s : {&m->speech, &m->nonspeech}) {
    if (!ok) break;
    s->buffer = static_cast<uint8_t*>(pool_calloc(c->owner, m->buffer_bytes));
    ok = s->buffer && mfcc_create(c->owner, &c->signal->spectral, rm_frame, m, &s->front) == 0;
  }
  if (!ok) {
    rm_fini(blk);
    return TONAL_E_NOMEM;
  }
  rm_clear(m);
  return TONAL_OK;
}

int32_t rm_reset(module_block* blk) {
  rm_clear(module_of<rate_mod>(blk));
  return TONAL_OK;
}

void rm_release(module_block* blk) {
  rm_fini(blk);
  module_release<rate_mod>(blk);
}

}  // namespace

int32_t rate_decide_noise(context* c, int32_t offline_voiced) {
  const statistics& st = c->signal->stats;
  const params& prm = *c->parameters;
  // Each average and share falls back to 0 when its frame count is 0, so speech pieces without
  // counted speech frames fail through h.
  const float e = st.speech_frames > 0 ? st.speech_level_sum / st.speech_frames : 0.0f;
  const float b = st.nonspeech_frames > 0 ? st.nonspeech_level_sum / st.nonspeech_frames : 0.0f;
  const float g = st.model_frames > 0 ? static_cast<float>(st.model_a_nonspeech_frames) / st.model_frames : 0.0f;
  const int32_t voiced = offline_voiced >= 0 ? offline_voiced : st.voiced_frames;
  const float h = st.speech_frames > 0 ? static_cast<float>(voiced) / st.speech_frames : 0.0f;
  // The comparisons are strict. With speech present and e high enough, 3 voiced frames in 100
  // (0.03) fail and 4 (0.04) pass.
  const bool fail = !c->signal->speech.head ? g > 0.89f && b > 57.0f : e < prm.min_energy || h < 0.032f;
  return result_write(c->results, 9, fail ? 1009 : 1000, static_cast<int32_t>(e), 0);
}

module_block* rate_mod_create(context* c) {
  module_block* b = module_make<rate_mod>(c, rm_init, rm_run, rm_final, rm_fini, rm_reset);
  if (b) b->release = rm_release;
  return b;
}

}  // namespace tonal
