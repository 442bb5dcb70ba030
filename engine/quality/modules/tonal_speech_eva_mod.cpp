/*
 * Judges whether the start and the end of the recording are mostly speech, working on the copies
 * that the sample window keeps of both stretches. se_examine handles one stretch when its copy is
 * full, the leading one at a run step and the trailing one at the final step. se_stretch sends the
 * copy through a fixed-point front end and a pitch analyser, then tests each frame read against
 * the voice model. Both stretches share the front end and the analyser, so `started` and `open`
 * record whether each must be restarted before its next use.
 */
#include "engine/quality/modules/tonal_speech_eva_mod.h"

#include <algorithm>
#include <cstring>

#include "engine/quality/fixed/tonal_frontend.h"
#include "engine/quality/float/tonal_pitch_float.h"
#include "engine/quality/modules/tonal_module_record.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_instance.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/vad/tonal_gmm.h"
#include "engine/quality/vad/tonal_vad_engine.h"

namespace tonal {
namespace {

// Values per frame, used as the stride of the frame buffers in both allocation and reading.
int32_t se_values(const frontend_instance* f) { return f->cfg.dimension + f->cfg.pitch_dimension; }

// Pitch analyser callback. It has only `leading` to tell the stretches apart, so se_examine sets
// that flag before feeding. Values of 0 or below and of 500 or above are not counted as voiced.
int32_t se_pitch_frame(void* user, const float* values) {
  auto* m = static_cast<speech_eva_mod*>(user);
  const float p = values[0];
  if (p > 0 && p < 500) {
    statistics& st = m->block.ctx->signal->stats;
    int16_t& n = m->leading ? st.front_voiced_frames : st.tail_voiced_frames;
    ++n;
  }
  return 0;
}

// A block to the pitch analyser, 160 samples at a time (16 kHz only).
int32_t se_pitch_feed(speech_eva_mod* m, const uint8_t* bytes, uint32_t n, int32_t rate) {
  if (!m->open || rate == 8000) return TONAL_OK;
  const auto* x = reinterpret_cast<const int16_t*>(bytes);
  for (uint32_t k = 0; k < n / 2; ++k) {
    // The carry bridges blocks: a first block of 400 samples gives two frames and leaves 80, and
    // each following block of 160 completes one more and leaves 80 again.
    m->carry[m->carried++] = x[k];
    if (m->carried == fpitch_step) {
      m->carried = 0;
      int32_t delivered = 0;
      if (fpitch_process(m->pitch, m->carry, &delivered) != 0) return TONAL_E_NOMEM;
    }
  }
  return TONAL_OK;
}

// One stretch copy through the front end and the pitch analyser, its frames read and tested: the
// count of speech-like frames, or a failing status.
int32_t se_stretch(speech_eva_mod* m, context* c, const uint8_t* copy, uint32_t bytes, int16_t* frames,
                   int32_t wanted, int32_t margin, int32_t* count, int32_t* read) {
  const int32_t rate = c->parameters->sample_rate;
  const uint32_t first = rate == 8000 ? 400 : 800, next = rate == 8000 ? 160 : 320;
  int32_t rc = TONAL_OK;
  // Init and reset leave the front end started, so this start serves a later stretch, after the
  // previous one ended with a front-end reset.
  if (!m->started) {
    rc = frontend_start(m->front);
    if (rc != TONAL_OK) return rc;
    m->started = true;
  }
  // Drops samples left from the other stretch, which must not be joined to this one.
  m->carried = 0;
  uint32_t at = 0;
  for (int32_t k = 0; at < bytes && rc == TONAL_OK; ++k) {
    const uint32_t n = std::min(k == 0 ? first : next, bytes - at);
    // Status 0 marks the first block, 1 a middle one and 2 the last. At 16 kHz a copy of 1440
    // bytes goes in as 800 (0), 320 (1) and 320 (2).
    const int32_t status = k == 0 ? 0 : (at + n >= bytes ? 2 : 1);
    rc = frontend_write(m->front, copy + at, static_cast<int32_t>(n), status);
    if (rc == TONAL_OK) rc = se_pitch_feed(m, copy + at, n, rate);
    // A copy that fits in the first block was sent with status 0, so an empty write with status 2
    // ends the stream.
    if (rc == TONAL_OK && k == 0 && n >= bytes) rc = frontend_write(m->front, nullptr, 0, 2);
    at += n;
  }
  if (rc != TONAL_OK) return rc;
  const int32_t stride = se_values(m->front);
  // Clears the whole allocation, including the gmm_dims spare values behind the last frame, which
  // the read below cannot fill.
  std::memset(frames, 0, sizeof(int16_t) * (static_cast<size_t>(wanted) * stride + gmm_dims));
  int32_t got = 0;
  rc = frontend_read(m->front, frames, wanted * stride * 2, &got);
  if (rc == TONAL_OK) rc = frontend_reset(m->front);
  m->started = false;
  if (rc == TONAL_OK && m->open) {
    int32_t delivered = 0;
    // Finishing can still deliver frames to se_pitch_frame, so it happens while `leading` names
    // this stretch. The analyser then needs a reset before it is fed again.
    if (fpitch_finish(m->pitch, &delivered) != 0) rc = TONAL_E_NOMEM;
    m->open = false;
  }
  if (rc != TONAL_OK) return rc;
  *read = stride > 0 ? got / (2 * stride) : 0;
  *count = 0;
  // Without a voice model no frame is tested: the count stays 0, and so does the share.
  const vad_model_data* model = c->models && c->models->vad ? c->models->vad->model : nullptr;
  for (int32_t i = 0; model && i < *read; ++i)
    if (gmm_frame_passes(model->gmm, frames + static_cast<size_t>(i) * stride, margin)) ++*count;
  return TONAL_OK;
}

// One stretch, once and only when its copy is full: the leading one at the run step (margin 4000,
// 6000 at 8000 Hz; a share of frames), the trailing one at the final step (6000, 8000), the pitch
// analyser reopened first when it was finished.
int32_t se_examine(speech_eva_mod* m, context* c, bool leading) {
  const sample_window& w = c->signal->window;
  const uint32_t capacity = leading ? w.front_capacity : w.tail_capacity;
  const uint32_t filled = leading ? w.front_filled : w.tail_filled;
  // Run steps come here repeatedly; until the copy is full, and again once it was examined, they
  // return without work. A stretch that failed is not marked done.
  if ((leading ? m->front_done : m->tail_done) || capacity == 0 || filled < capacity) return TONAL_OK;
  const bool narrow = c->parameters->sample_rate == 8000;
  // If the leading stretch was never examined, the analyser is still open from init or reset and
  // needs no reopening.
  if (!leading && !m->open) {
    fpitch_reset(m->pitch);
    m->open = true;
  }
  m->leading = leading;
  int32_t read = 0;
  int32_t& count = leading ? m->front_count : m->tail_count;
  const int32_t margin = leading ? (narrow ? 6000 : 4000) : (narrow ? 8000 : 6000);
  const int32_t rc = se_stretch(m, c, leading ? w.front_copy : w.tail_copy, capacity,
                                leading ? m->front_frames : m->tail_frames, leading ? m->front_room : m->tail_room,
                                margin, &count, &read);
  if (rc != TONAL_OK) return rc;
  statistics& st = c->signal->stats;
  (leading ? st.front_speech_share : st.tail_speech_share) = static_cast<int16_t>(read > 0 ? count * 100 / read : 0);
  (leading ? m->front_speech : m->tail_speech) = speech_eva_mostly_speech(count, read, leading ? 56 : 65);
  (leading ? m->front_done : m->tail_done) = true;
  return TONAL_OK;
}

}  // namespace

// Multiplies in 64 bits instead of dividing, so nothing is rounded. For 80 frames at 56 percent,
// 45 pass (4500 >= 4480) and 44 do not (4400). Zero frames are not speech.
bool speech_eva_mostly_speech(int32_t count, int32_t frames, int32_t percent) {
  return frames > 0 && static_cast<int64_t>(count) * 100 >= static_cast<int64_t>(frames) * percent;
}

namespace {

int32_t se_run(module_block* blk) { return se_examine(module_of<speech_eva_mod>(blk), blk->ctx, true); }

int32_t se_final(module_block* blk) { return se_examine(module_of<speech_eva_mod>(blk), blk->ctx, false); }

// Leaves `started` and `open` alone, as they follow the state of the front end and the analyser;
// init and reset set them afterwards.
void se_clear(speech_eva_mod* m) {
  m->leading = false;
  m->front_done = m->tail_done = false;
  m->front_count = m->tail_count = 0;
  m->front_speech = m->tail_speech = false;
  m->carried = 0;
}

// Also undoes a partly completed init. The memory and the analyser are released even when
// destroying the front end fails; that status is returned at the end.
int32_t se_fini(module_block* blk) {
  speech_eva_mod* m = module_of<speech_eva_mod>(blk);
  pool* p = blk->ctx->owner;
  pool_free(p, m->front_frames);
  pool_free(p, m->tail_frames);
  m->front_frames = m->tail_frames = nullptr;
  int32_t rc = TONAL_OK;
  if (m->front) rc = frontend_instance_destroy(m->front);
  m->front = nullptr;
  m->started = false;
  fpitch_destroy(m->pitch);
  m->pitch = nullptr;
  m->open = false;
  return rc;
}

int32_t se_init(module_block* blk) {
  speech_eva_mod* m = module_of<speech_eva_mod>(blk);
  context* c = blk->ctx;
  const params& prm = *c->parameters;
  se_clear(m);
  if (!c->models || !c->models->front_model) return TONAL_E_ARG;
  int32_t rc = frontend_instance_create(c->models->front_model, &m->front);
  if (rc == TONAL_OK) rc = frontend_start(m->front);
  if (rc == TONAL_OK) {
    m->started = true;
    const size_t stride = static_cast<size_t>(se_values(m->front));
    // Clamped at 0 because a negative sum would turn into a huge size in the unsigned
    // multiplication below.
    m->front_room = std::max(0, prm.front_check_frames + prm.front_min_frames);
    m->tail_room = std::max(0, prm.tail_check_frames + prm.tail_min_frames);
    m->front_frames = static_cast<int16_t*>(pool_calloc(c->owner, 2 * (m->front_room * stride + gmm_dims)));
    m->tail_frames = static_cast<int16_t*>(pool_calloc(c->owner, 2 * (m->tail_room * stride + gmm_dims)));
    if (!m->front_frames || !m->tail_frames) rc = TONAL_E_NOMEM;
  }
  if (rc == TONAL_OK && fpitch_create(c->owner, &c->signal->spectral, se_pitch_frame, m, &m->pitch) != 0)
    rc = TONAL_E_NOMEM;
  // se_pitch_feed ignores samples while this is false, so it is set only once everything was
  // created.
  m->open = rc == TONAL_OK;
  if (rc != TONAL_OK) se_fini(blk);
  return rc;
}

int32_t se_reset(module_block* blk) {
  speech_eva_mod* m = module_of<speech_eva_mod>(blk);
  se_clear(m);
  int32_t rc = frontend_reset(m->front);
  if (rc == TONAL_OK) rc = frontend_start(m->front);
  // If the restart failed, this stays false and se_stretch tries the start again.
  m->started = rc == TONAL_OK;
  fpitch_reset(m->pitch);
  m->open = true;
  return rc;
}

void se_release(module_block* blk) {
  se_fini(blk);
  module_release<speech_eva_mod>(blk);
}

}  // namespace

module_block* speech_eva_mod_create(context* c) {
  module_block* b = module_make<speech_eva_mod>(c, se_init, se_run, se_final, se_fini, se_reset);
  if (b) b->release = se_release;
  return b;
}

}  // namespace tonal
