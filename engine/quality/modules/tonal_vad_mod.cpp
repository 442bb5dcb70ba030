/*
 * Feeds each write's new samples to a voice-activity session, then takes two things back from it:
 * frame labels, which become segments, and the speech and non-speech stores, which become list
 * pieces. Label position, open segment and piece fills live in the module between runs, so a
 * segment or piece may span many writes. The final step flushes the part-filled pieces and stops
 * the session, after which a reset must start it again before another final step succeeds.
 */
#include "engine/quality/modules/tonal_vad_mod.h"

#include <algorithm>
#include <cstring>

#include "engine/quality/modules/tonal_module_record.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_instance.h"
#include "engine/quality/tonal_signal.h"
#include "engine/quality/vad/tonal_vad_engine.h"

namespace tonal {
namespace {

bool vm_detector_ok(const vad_mod* m) { return vad_session_ok(m->detector); }

// A previous label of 0 counts as not in speech, so a label 1 on frame 0 opens a segment at 0.
void vm_clear_positions(vad_mod* m) {
  m->speech_fill = m->nonspeech_fill = 0;
  m->next_frame = 0;
  m->previous = 0;
  m->open_start = m->open_end = 0;
}

// Moves one store into its list: full pieces as they fill, the rest stays in the piece.
int32_t vm_drain(vad_mod* m, context* c, int32_t kind) {
  audio_list& list = kind == 1 ? c->signal->speech : c->signal->nonspeech;
  uint8_t* piece = kind == 1 ? m->speech_piece : m->nonspeech_piece;
  uint32_t& fill = kind == 1 ? m->speech_fill : m->nonspeech_fill;
  for (;;) {
    uint32_t got = 0;
    bool empty = false;
    // A failed read ends the drain just as an empty store does; the caller sees only list errors.
    if (vad_session_read(m->detector, kind, m->read_buffer, m->read_size, &got, &empty) != TONAL_OK || got == 0) return TONAL_OK;
    for (uint32_t at = 0; at < got;) {
      // A read may straddle two pieces: with a piece size of 10000, a fill of 9000 and 2000 bytes
      // read, 1000 complete the piece and 1000 start the next.
      const uint32_t take = std::min(got - at, m->piece_size - fill);
      std::memcpy(piece + fill, m->read_buffer + at, take);
      fill += take, at += take;
      if (fill == m->piece_size) {
        const int32_t rc = audio_list_add(&list, c->owner, reinterpret_cast<int16_t*>(piece), fill, 1);
        if (rc != TONAL_OK) return rc;
        fill = 0;
      }
    }
    if (empty) return TONAL_OK;
  }
}

int32_t vm_run(module_block* b) {
  vad_mod* m = module_of<vad_mod>(b);
  context* c = b->ctx;
  if (!vm_detector_ok(m)) return TONAL_OK;
  const sample_window& w = c->signal->window;
  const int32_t samples = w.held - w.newest;
  int32_t out[3];
  // The window counts in samples and the session takes bytes: 1600 held with the newest at 1280
  // gives 320 samples, 640 bytes. A negative difference is written as length 0.
  int32_t rc = vad_session_write(m->detector, w.buffer + w.newest, static_cast<uint32_t>(std::max(samples, 0)) * 2,
                                 w.last_status, out);
  if (rc != TONAL_OK) return rc;
  // Labels into segments.
  vad_session* d = m->detector;
  while (d->state == 2 || d->state == 3) {
    const int32_t i = m->next_frame;
    // All labels are used and the detector has ended, so a segment still open closes on the last
    // labelled frame. Clearing the previous label keeps a later run from adding it again.
    if (i == d->labelled && d->end_flag == 2) {
      if (m->previous == 1) {
        rc = segments_add(&c->signal->segments, c->owner, 1, m->open_start, i - 1);
        if (rc != TONAL_OK) return rc;
      }
      m->previous = 0;
      break;
    }
    // Caught up for now; an open segment stays open and the next run resumes at this frame.
    if (i >= d->labelled) break;
    const int32_t label = vad_session_label(d, i);
    // Labels 0 1 1 1 0 set the start at frame 1 and, on reaching frame 4, add the segment 1 to 3.
    if (label == 1 && m->previous != 1) m->open_start = i;
    if (label != 1 && m->previous == 1) {
      m->open_end = i - 1;
      rc = segments_add(&c->signal->segments, c->owner, 1, m->open_start, m->open_end);
      if (rc != TONAL_OK) return rc;
    }
    m->previous = label;
    m->next_frame = i + 1;
  }
  rc = vm_drain(m, c, 1);
  if (rc == TONAL_OK) rc = vm_drain(m, c, 0);
  return rc;
}

int32_t vm_final(module_block* b) {
  vad_mod* m = module_of<vad_mod>(b);
  context* c = b->ctx;
  if (!vm_detector_ok(m)) return TONAL_E_ARG;
  if (!m->started) return TONAL_E_SMALL;
  int32_t rc = TONAL_OK;
  if (m->speech_fill > 0) rc = audio_list_add(&c->signal->speech, c->owner, reinterpret_cast<int16_t*>(m->speech_piece), m->speech_fill, 2);
  if (rc == TONAL_OK && m->nonspeech_fill > 0)
    rc = audio_list_add(&c->signal->nonspeech, c->owner, reinterpret_cast<int16_t*>(m->nonspeech_piece), m->nonspeech_fill, 2);
  // The fills are dropped even when an append failed, so the remainder is not offered twice.
  m->speech_fill = m->nonspeech_fill = 0;
  vad_session_stop(m->detector);
  m->started = false;
  return rc;
}

int32_t vm_start(vad_mod* m) {
  int32_t rc = vad_session_start(m->detector);
  if (rc == TONAL_OK) m->started = true;
  return rc;
}

int32_t vm_init(module_block* b) {
  vad_mod* m = module_of<vad_mod>(b);
  context* c = b->ctx;
  const uint32_t limit = c->signal->window.write_limit;
  m->read_size = 2 * limit;
  m->piece_size = 10 * limit;
  pool* p = c->owner;
  if (!m->read_buffer) m->read_buffer = static_cast<uint8_t*>(pool_calloc(p, m->read_size));
  if (!m->speech_piece) m->speech_piece = static_cast<uint8_t*>(pool_alloc(p, m->piece_size));
  if (!m->nonspeech_piece) m->nonspeech_piece = static_cast<uint8_t*>(pool_alloc(p, m->piece_size));
  // Buffers that were obtained stay in the record; the release hook frees them after a failed
  // init.
  if (!m->read_buffer || !m->speech_piece || !m->nonspeech_piece) return TONAL_E_NOMEM;
  vm_clear_positions(m);
  if (!c->models || !c->models->vad) return TONAL_E_ARG;
  int32_t rc = vad_session_create(c->models->vad, &m->detector);
  if (rc == TONAL_OK) rc = vm_start(m);
  return rc;
}

// Tear-down calls this directly and again through the release hook, so the pointers and the
// detector are nulled to keep the second pass from freeing them twice.
int32_t vm_fini(module_block* b) {
  vad_mod* m = module_of<vad_mod>(b);
  pool* p = b->ctx->owner;
  pool_free(p, m->read_buffer);
  pool_free(p, m->speech_piece);
  pool_free(p, m->nonspeech_piece);
  m->read_buffer = m->speech_piece = m->nonspeech_piece = nullptr;
  if (m->detector) vad_session_destroy(m->detector);
  m->detector = nullptr;
  m->started = false;
  return TONAL_OK;
}

// Keeps the buffers but discards part-filled pieces and any open segment; a running session is
// stopped before it is started anew.
int32_t vm_reset(module_block* b) {
  vad_mod* m = module_of<vad_mod>(b);
  if (m->read_buffer) std::memset(m->read_buffer, 0, m->read_size);
  vm_clear_positions(m);
  if (!vm_detector_ok(m)) return TONAL_OK;
  if (m->started) vad_session_stop(m->detector);
  m->started = false;
  return vm_start(m);
}

// A module whose init failed is released by the chain without fini: the detector goes with it.
void vm_release(module_block* b) {
  vm_fini(b);
  module_release<vad_mod>(b);
}

}  // namespace

module_block* vad_mod_create(context* c) {
  module_block* b = module_make<vad_mod>(c, vm_init, vm_run, vm_final, vm_fini, vm_reset);
  if (b) b->release = vm_release;
  return b;
}

}  // namespace tonal
