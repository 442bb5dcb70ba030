/*
 * Walks the segment list from its head on each run, skips the segments already cut, and copies the
 * gap before each new one and then the segment itself from the window into the two audio lists.
 * Frame positions count from the start of the recording and are translated to window offsets
 * through the consumed total. The cut position moves forward in bytes as audio is copied out.
 */
#include "engine/quality/modules/tonal_vad_pro_mod.h"

#include <algorithm>

#include "engine/quality/modules/tonal_module_record.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_signal.h"

namespace tonal {
namespace {

// Frames from..to (inclusive) out of the window into a list, in chunks; the part outside the
// window (consumed before, or not yet received) is not read.
int32_t vp_copy(vad_pro_mod* m, context* c, audio_list* list, int64_t from, int64_t to, int32_t frame) {
  const sample_window& w = c->signal->window;
  // With 160 samples a frame, frames 10 to 19 are samples 1600 to 3199; if 2000 are consumed and
  // 1000 held, only 2000 to 2999 are copied. Adjacent segments give an empty gap, and the loop
  // does not run.
  const int64_t first = std::max(from * frame, w.consumed_total);
  const int64_t last = std::min((to + 1) * frame, w.consumed_total + w.held);  // exclusive, in samples
  // The chunk is in bytes, two per sample; the minimum of 1 keeps the loop advancing.
  const int64_t per_chunk = std::max<int64_t>(m->chunk / 2, 1);
  for (int64_t at = first; at < last; at += per_chunk) {
    const int64_t n = std::min(per_chunk, last - at);
    const int32_t rc = audio_list_add(list, c->owner, w.buffer + (at - w.consumed_total), static_cast<uint32_t>(n * 2), 1);
    if (rc != TONAL_OK) return rc;
  }
  return TONAL_OK;
}

int32_t vp_run(module_block* b) {
  vad_pro_mod* m = module_of<vad_pro_mod>(b);
  context* c = b->ctx;
  signal_state& s = *c->signal;
  const int32_t frame = c->parameters->sample_rate == 8000 ? 80 : 160;  // samples
  int32_t index = 0;
  int64_t previous_end = -1;
  for (const segment* g = s.segments.head; g; g = g->next, ++index) {
    if (index >= m->cut) {
      int32_t rc = vp_copy(m, c, &s.nonspeech, previous_end + 1, int64_t{g->start} - 1, frame);
      if (rc == TONAL_OK) rc = vp_copy(m, c, &s.speech, g->start, g->end, frame);
      if (rc != TONAL_OK) return rc;
      // Byte position just past the segment: an end frame of 49 at 160 samples gives 320 x 50 =
      // 16000.
      s.window.cut_position = static_cast<int32_t>(int64_t{frame} * 2 * (int64_t{g->end} + 1));
    }
    // A segment nested in an earlier one must not pull the end back: after 0 to 50 and 10 to 20
    // the next gap still starts at 51.
    previous_end = std::max<int64_t>(previous_end, g->end);
  }
  m->cut = index;
  if (s.window.segments_complete && !m->tail_cut) {
    // Only whole frames count: 16100 samples make 100 frames of 160. Without segments the previous
    // end is -1, so the tail starts at frame 0.
    const int64_t received_frames = s.window.received / frame;
    const int32_t rc = vp_copy(m, c, &s.nonspeech, previous_end + 1, received_frames - 1, frame);
    if (rc != TONAL_OK) return rc;
    s.window.cut_position = static_cast<int32_t>(int64_t{frame} * 2 * received_frames);
    m->tail_cut = true;
  }
  return TONAL_OK;
}

int32_t vp_init(module_block* b) {
  vad_pro_mod* m = module_of<vad_pro_mod>(b);
  m->cut = 0;
  m->tail_cut = false;
  m->chunk = 2 * b->ctx->signal->window.write_limit;
  return TONAL_OK;
}

int32_t vp_reset(module_block* b) {
  vad_pro_mod* m = module_of<vad_pro_mod>(b);
  m->cut = 0;
  m->tail_cut = false;
  return TONAL_OK;
}

}  // namespace

module_block* vad_pro_mod_create(context* c) {
  return module_make<vad_pro_mod>(c, vp_init, vp_run, nullptr, module_nothing, vp_reset);
}

}  // namespace tonal
