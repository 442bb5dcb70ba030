// The voice-activity engine: engines with their model data, sessions, the per-frame
// segmentation, the labelling with its audio moves, time-outs and the stores.
#include "engine/quality/vad/tonal_vad_engine.h"

#include <algorithm>
#include <cstring>

#include "audio/format/audio_format.h"
#include "engine/quality/fixed/tonal_frontend.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_vad_check.h"

namespace tonal {
namespace {

// Assembles the word byte by byte, so the pointer needs no alignment and the host's byte order
// plays no part: the bytes 14 01 00 00 (hex) give 0x114, or 276.
uint32_t ve_u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool ve_session_ok(const vad_session* s) { return vad_session_ok(s); }

// Moves the audio of labelled frames from the history into their stores, in frame order. A store
// of size 0 takes nothing: its frames' audio stays in the history, and so does every later
// frame's (the history keeps the order of the audio). 4 when a store lacks room (the rest waits
// for the next write or read).
int32_t ve_move_audio(vad_session* s) {
  const int32_t shift = s->prm.shift_bytes;
  while (s->moved < s->labelled) {
    // Labels are found by frame number modulo the ring size. Neighbouring frames with the same
    // label are gathered into a run, so one ring move carries their audio together.
    const uint8_t b = s->labels[s->moved % vad_label_ring];
    int32_t run = 1;
    while (s->moved + run < s->labelled && s->labels[(s->moved + run) % vad_label_ring] == b) ++run;
    byte_ring* store = b ? &s->speech : &s->silence;
    if (store->capacity <= 0) return TONAL_OK;
    // Room is counted in whole frames. With a run of 12, room for 5 and 20 frames held, k is 5:
    // five frames move and the call ends with TONAL_E_FULL.
    const int32_t room = store->free_bytes / shift;
    const int32_t k = std::min({run, room, s->history.held / shift});
    if (k > 0 && byte_ring_move(store, &s->history, k * shift) != TONAL_OK) return TONAL_E_FULL;
    s->moved += k;
    // A short move has two causes. With k below room the history ran out of audio, which is no
    // error; otherwise the store set the limit and the caller is told.
    if (k < run) return k < room ? TONAL_OK : TONAL_E_FULL;
  }
  return TONAL_OK;
}

// Labels frames labelled ... end - 1 with b (never past the frames analysed, never backwards).
int32_t ve_label_to(vad_session* s, int32_t end, uint8_t b) {
  // An end at or before labelled writes no label, yet the move below still runs, so audio that
  // waited for room gets another try.
  end = std::min(end, s->frame_count);
  for (int32_t i = s->labelled; i < end; ++i) s->labels[i % vad_label_ring] = b;
  if (end > s->labelled) s->labelled = end;
  return ve_move_audio(s);
}

// Returns the segmentation to its state before the first frame. It leaves the parameters, the
// session state and the allocated buffers alone; callers that change the state do so after this.
void ve_clear(vad_session* s) {
  std::memset(s->labels, 0, sizeof(s->labels));
  s->end_flag = s->stop_flag = 0;
  s->frame_count = s->boundary = s->labelled = s->anchor = s->silence_mark = 0;
  s->seg_start = s->seg_end = s->result = 0;
  // Frame 0 can be an onset, so -1 stands for no candidate.
  s->candidate = -1;
  s->end_margin_pending = s->speech_end_pending = 0;
  s->moved = 0;
  // Before the first start neither ops nor the rings exist, so there is nothing further to reset.
  if (!s->built) return;
  s->ops->reset(s->decider);
  if (s->check) vad_check_reset(s->check);
  byte_ring_reset(&s->input);
  byte_ring_reset(&s->history);
  if (s->speech.capacity > 0) byte_ring_reset(&s->speech);
  if (s->silence.capacity > 0) byte_ring_reset(&s->silence);
  if (s->front && s->front->started) frontend_reset(s->front);
}

// Also clears up after a build that stopped half way; the pointers become null so that a later
// call finds nothing to release twice. The front end stays, because it belongs to the session and
// a rebuild hands it to the new check.
void ve_free_built(vad_session* s) {
  if (s->decider) s->ops->destroy(s->decider);
  s->decider = nullptr;
  vad_check_destroy(s->check);
  s->check = nullptr;
  byte_ring_free(&s->input);
  byte_ring_free(&s->history);
  byte_ring_free(&s->speech);
  byte_ring_free(&s->silence);
  pool_free(s->p, s->window);
  s->window = nullptr;
  s->built = false;
}

// Creates everything whose size or kind depends on the parameters. An earlier build must be
// released first, since its pointers are overwritten here.
int32_t ve_build(vad_session* s) {
  const vad_params& prm = s->prm;
  s->ops = vad_decider_for(prm.type);
  if (!s->ops || (prm.sample_rate != 8000 && prm.sample_rate != audio::kSpeechRate)) return TONAL_E_ARG;
  int32_t rc = s->ops->create(prm, s->p, &s->decider);
  const bool model = prm.type == vad_double_threshold_model || prm.type == vad_four_threshold_model;
  if (rc == TONAL_OK && model)
    rc = vad_check_create(prm, s->front, s->engine->model ? &s->engine->model->gmm : nullptr, s->p, &s->check);
  // The history must hold audio whose label is still undecided, so it is sized at ten times the
  // longest decision stretch. With a shift of 320 bytes and 700 frames that is 2,240,000 bytes;
  // with 100 frames it would be 320,000, and the minimum of 1,280,000 applies.
  const int64_t frames = std::max({int64_t{prm.min_silence}, int64_t{prm.eos_margin},
                                   int64_t{prm.min_speech} + prm.bos_margin, int64_t{prm.gmm_window}});
  const int64_t history = std::max<int64_t>(10 * int64_t{prm.shift_bytes} * frames, vad_history_min);
  if (rc == TONAL_OK) rc = byte_ring_create(&s->input, s->p, prm.window_bytes);
  if (rc == TONAL_OK) rc = byte_ring_create(&s->history, s->p, static_cast<int32_t>(history));
  if (rc == TONAL_OK && prm.speech_memory > 0) rc = byte_ring_create(&s->speech, s->p, int32_t{prm.speech_memory} * prm.shift_bytes);
  if (rc == TONAL_OK && prm.silence_memory > 0) rc = byte_ring_create(&s->silence, s->p, int32_t{prm.silence_memory} * prm.shift_bytes);
  if (rc == TONAL_OK) {
    // The size is in bytes, so the buffer holds window_bytes / 2 samples.
    s->window = static_cast<int16_t*>(pool_calloc(s->p, static_cast<size_t>(prm.window_bytes)));
    if (!s->window) rc = TONAL_E_NOMEM;
  }
  if (rc != TONAL_OK) {
    ve_free_built(s);
    return rc;
  }
  s->built = true;
  return TONAL_OK;
}

// What the engine does with the decider's status and boundary of one frame.
int32_t ve_segment(vad_session* s, int32_t status, int32_t b) {
  const vad_params& prm = s->prm;
  s->boundary = b;
  int32_t rc = TONAL_OK;
  switch (status) {
    case 1:
      // The first boundary of an onset is kept; later status 1 frames do not move it, so the
      // speech length is measured from where it began.
      if (s->candidate == -1) s->candidate = b;
      break;
    case 2:
    case 3: {
      // Speech shorter than min_speech is not labelled yet. Without a candidate the test becomes b
      // + 1 < min_speech, which lets speech that is already confirmed go on.
      if (b - s->candidate < prm.min_speech) break;
      if (s->candidate != -1) {
        // The silence between the last segment and the speech widened by its begin margin. With
        // candidate 120, margin 20 and both seg_end and labelled at 60, f is 40: frames 60 to 99
        // become silence and speech starts at 100.
        const int32_t f = s->candidate - prm.bos_margin - s->seg_end;
        if (f > 0) {
          rc = ve_label_to(s, s->labelled + f, 0);
          // Cleared before the result is looked at: labelled has advanced but seg_end has not, so
          // keeping the candidate after a full store would add the same gap again on the next
          // frame.
          s->candidate = -1;
          if (rc != TONAL_OK) return rc;
        }
      }
      const int32_t old = s->labelled;
      rc = ve_label_to(s, b, 1);
      s->seg_start = old;
      s->seg_end = s->labelled;
      s->anchor = b;
      s->result = 1;
      // Arms the two steps that the next no-speech status takes: fixing where speech ended and
      // adding the end margin.
      s->end_margin_pending = s->speech_end_pending = -1;
      break;
    }
    case 0:
    case 4: {
      // An onset that fell back to silence before reaching min_speech is forgotten here.
      s->candidate = -1;
      // An anchor of 0 means no speech has been labelled so far. A limit of 0 or below switches
      // this time-out off, and the same holds for silence_wait.
      if (prm.response_timeout > 0 && s->anchor == 0 && b > prm.response_timeout) {
        s->result = 2;
        s->stop_flag = 2;
        break;
      }
      // With the anchor at 100 and a wait of 50, the session ends at the first boundary above 150.
      // Stop flag 2 makes ve_frames leave its loop.
      if (prm.silence_wait > 0 && s->anchor > 0 && s->anchor + prm.silence_wait < b) {
        s->result = 3;
        s->stop_flag = 2;
        break;
      }
      // The first no-speech status after speech reports where it ended: speech runs up to there
      // when that lies beyond the anchor. Either way the end is taken (a later boundary is where
      // the decider has got to, not where the speech ended).
      if (s->speech_end_pending) {
        s->speech_end_pending = 0;
        if (b - s->anchor > 0) {
          rc = ve_label_to(s, b, 1);
          s->anchor = b;
          if (rc != TONAL_OK) return rc;
        }
      }
      if (s->end_margin_pending) {
        // The margin grows with the frames that have arrived. With the anchor at 100 and a margin
        // of 20, boundary 112 labels speech up to 112 and stays pending; boundary 120 completes
        // it. This comes before the silence step so that silence starts after the margin.
        rc = ve_label_to(s, std::min(s->anchor + prm.eos_margin, b), 1);
        if (b >= s->anchor + prm.eos_margin) s->end_margin_pending = 0;
        if (rc != TONAL_OK) return rc;
      }
      if (b - s->anchor >= prm.min_silence && b - s->anchor > prm.bos_margin) {
        // The last bos_margin frames stay unlabelled, because an onset may still claim them as its
        // begin margin. With b 200, labelled 130 and margin 20, u is 50: frames 130 to 179 become
        // silence and 180 to 199 stay open.
        const int32_t u = b - s->labelled - prm.bos_margin;
        if (u > 0) {
          const int32_t old = s->labelled;
          rc = ve_label_to(s, s->labelled + u, 0);
          s->seg_start = old;
          s->seg_end = s->labelled;
          s->silence_mark = b;
          s->result = 0;
        }
      }
      break;
    }
    default:  // 5: waiting for the model check
      break;
  }
  return rc;
}

// Every whole window the input ring holds: one frame each; then, at the end of the input, the
// final labelling.
int32_t ve_frames(vad_session* s) {
  const vad_params& prm = s->prm;
  while (s->input.held >= prm.window_bytes && s->stop_flag != 2) {
    // Reads a whole window but drops one shift, so neighbouring windows overlap: at 8 kHz a window
    // is 400 bytes, the shift 160, and 240 bytes are seen again.
    byte_ring_read_advance(&s->input, s->window, prm.window_bytes, prm.shift_bytes);
    // Counted before the decision, since ve_label_to cuts its end at frame_count and would
    // otherwise leave out the current frame.
    ++s->frame_count;
    int32_t status = 0, b = 0;
    int32_t rc = s->ops->process(s->decider, &status, &b, s->window, s->end_flag);
    if (rc != TONAL_OK) return rc;
    if (s->check) {
      rc = vad_check_step(s->check, &status, s->window, s->end_flag);
      if (rc != TONAL_OK) return rc;
      // While the check gathers, the decider is held and the frame counts as possible speech;
      // its decision goes to the decider.
      if (status == 5) {
        s->ops->notify(s->decider, 5);
        status = 1;
      } else if (s->check->decided) {
        // The flag is taken down so that one decision reaches the decider once.
        s->check->decided = false;
        s->ops->notify(s->decider, status);
      }
    }
    // The decider and the check see 0 with the first frame after a reset and 1 from then on; a 2
    // set by the write is kept.
    if (s->end_flag == 0) s->end_flag = 1;
    rc = ve_segment(s, status, b);
    if (rc != TONAL_OK) return rc;
  }
  if (s->end_flag == 2 && s->stop_flag != 2) {
    int32_t rc = TONAL_OK;
    // The end margin goes first, because labels do not go backwards: once the rest was silence,
    // the margin could no longer be speech.
    if (s->end_margin_pending) rc = ve_label_to(s, std::min(s->anchor + prm.eos_margin, s->frame_count), 1);
    if (rc == TONAL_OK) rc = ve_label_to(s, s->frame_count, 0);  // the rest is silence
    return rc;
  }
  return TONAL_OK;
}

}  // namespace

// Takes a partly filled record too: it comes zeroed from the pool, and the front-end model is
// destroyed if it was made.
void vad_model_free(pool* p, vad_model_data* m) {
  if (!m) return;
  if (m->front) frontend_model_destroy(m->front);
  pool_free(p, m->text);
  pool_free(p, m->blob);
  pool_free(p, m);
}

int32_t vad_model_build(pool* p, const void* resource, vad_model_data** out) {
  if (!p || !resource || !out) return TONAL_E_ARG;
  *out = nullptr;
  const auto* r = static_cast<const uint8_t*>(resource);
  const uint64_t length = ve_u32(r);
  if (length < vad_resource_head) return TONAL_E_ARG;
  // Held in 64 bits so that the sum of an offset and a length cannot wrap round before it is
  // compared with the record length.
  const uint64_t text_at = ve_u32(r + 4), text_len = ve_u32(r + 8), blob_at = ve_u32(r + 12), blob_len = ve_u32(r + 16);
  if (text_at < vad_resource_head || text_at + text_len > length || blob_at < vad_resource_head ||
      blob_at + blob_len > length || blob_len < gmm_head_bytes)
    return TONAL_E_ARG;
  auto* m = static_cast<vad_model_data*>(pool_calloc(p, sizeof(vad_model_data)));
  if (!m) return TONAL_E_NOMEM;
  // Rounds up to a multiple of 4 with at least one byte beyond the text, which stays zero and ends
  // the string: 5 bytes of text get 8, and 8 get 12.
  m->text = static_cast<char*>(pool_calloc(p, (text_len + 4) & ~uint64_t{3}));
  m->blob = static_cast<uint8_t*>(pool_alloc(p, blob_len));
  int32_t rc = (!m->text || !m->blob) ? TONAL_E_NOMEM : TONAL_OK;
  if (rc == TONAL_OK) {
    std::memcpy(m->text, r + text_at, text_len);
    std::memcpy(m->blob, r + blob_at, blob_len);
    m->blob_size = blob_len;
    // The mixture is loaded over the copied blob and the front end made from the copied text, so
    // the caller's record is not needed after the return.
    rc = gmm_load(&m->gmm, m->blob, m->blob_size);
  }
  if (rc == TONAL_OK) rc = frontend_model_create(p, nullptr, m->text, &m->front);
  if (rc != TONAL_OK) {
    vad_model_free(p, m);
    return rc;
  }
  *out = m;
  return TONAL_OK;
}

int32_t vad_engine_create(pool* p, const TonalPoolDesc* desc, const void* resource, const char* text, vad_engine** out) {
  // Both null and both given are refused alike.
  if (!out || (p == nullptr) == (desc == nullptr)) return TONAL_E_ARG;
  *out = nullptr;
  pool* own = nullptr;
  if (desc) {
    const int32_t rc = pool_create(&own, desc, vad_min_fixed);
    if (rc != TONAL_OK) return rc;
    p = own;
  }
  auto* e = static_cast<vad_engine*>(pool_calloc(p, sizeof(vad_engine)));
  if (!e) {
    if (own) pool_destroy(own);
    return TONAL_E_NOMEM;
  }
  e->p = p;
  e->own_pool = own;
  e->prm = vad_params{};
  int32_t rc = text ? vad_params_apply_text(&e->prm, text) : TONAL_OK;
  if (rc == TONAL_OK && resource) rc = vad_model_build(p, resource, &e->model);
  if (rc != TONAL_OK) {
    // A failed vad_model_build leaves e->model null, so the record and the private pool are all
    // there is to release; the record goes first because it lies in that pool.
    pool_free(p, e);
    if (own) pool_destroy(own);
    return rc;
  }
  // The tag and kind are set last, so a handle passes vad_engine_ok once the engine is complete.
  e->tag = vad_tag;
  e->kind = vad_kind_engine;
  *out = e;
  return TONAL_OK;
}

// Sessions take memory from the engine's pool and use its model, so they must be destroyed before
// it.
int32_t vad_engine_destroy(vad_engine* e) {
  if (!vad_engine_ok(e)) return TONAL_E_ARG;
  e->tag = 0;
  vad_model_free(e->p, e->model);
  // Copied out because the record holding the pointer is freed before the pool.
  pool* own = e->own_pool;
  pool_free(e->p, e);
  if (own) pool_destroy(own);
  return TONAL_OK;
}

int32_t vad_session_create(vad_engine* e, vad_session** out) {
  if (!out) return TONAL_E_ARG;
  *out = nullptr;
  if (!vad_engine_ok(e)) return TONAL_E_ARG;
  auto* s = static_cast<vad_session*>(pool_calloc(e->p, sizeof(vad_session)));
  if (!s) return TONAL_E_NOMEM;
  s->p = e->p;
  s->engine = e;
  // The session works on its own copy, so vad_session_set does not touch the engine or other
  // sessions.
  s->prm = e->prm;
  s->candidate = -1;
  if (e->model) {
    const int32_t rc = frontend_instance_create(e->model->front, &s->front);
    if (rc != TONAL_OK) {
      pool_free(e->p, s);
      return rc;
    }
  }
  s->tag = vad_tag;
  s->kind = vad_kind_session;
  *out = s;
  return TONAL_OK;
}

int32_t vad_session_destroy(vad_session* s) {
  if (!ve_session_ok(s)) return TONAL_E_ARG;
  // The model check was created with the session's front end, so it is released before that front
  // end.
  ve_free_built(s);
  if (s->front) frontend_instance_destroy(s->front);
  s->tag = 0;
  pool_free(s->p, s);
  return TONAL_OK;
}

int32_t vad_session_start(vad_session* s) {
  if (!ve_session_ok(s)) return TONAL_E_ARG;
  if (s->state != 0 && s->state != 4) return TONAL_E_SMALL;
  if (!s->built) {
    const int32_t rc = ve_build(s);
    if (rc != TONAL_OK) return rc;
  }
  ve_clear(s);
  s->state = 1;
  return TONAL_OK;
}

int32_t vad_session_reset(vad_session* s) {
  if (!ve_session_ok(s)) return TONAL_E_ARG;
  ve_clear(s);
  return TONAL_OK;
}

// The stores are emptied as well, so audio still wanted has to be read before stopping. The
// decider and buffers stay for the next start.
int32_t vad_session_stop(vad_session* s) {
  if (!ve_session_ok(s)) return TONAL_E_ARG;
  if (s->state == 0) return TONAL_E_SMALL;
  ve_clear(s);
  s->state = 4;
  return TONAL_OK;
}

int32_t vad_session_set(vad_session* s, const char* key, const char* value) {
  if (!ve_session_ok(s) || !key || !value) return TONAL_E_ARG;
  if (s->state != 0 && s->state != 4) return TONAL_E_SMALL;
  const int32_t rc = vad_params_set(&s->prm, key, value);
  // In state 0 the first start will build with the new value. In state 4 the buffer sizes may no
  // longer fit, so everything is rebuilt; if that fails, built stays false and the next start
  // tries again.
  if (rc != TONAL_OK || s->state != 4) return rc;
  ve_free_built(s);
  const int32_t b = ve_build(s);
  if (b != TONAL_OK) return b;
  ve_clear(s);
  return TONAL_OK;
}

int32_t vad_session_write(vad_session* s, const void* data, uint32_t bytes, int32_t status, int32_t out[3]) {
  if (!ve_session_ok(s) || !out || (bytes > 0 && !data)) return TONAL_E_ARG;
  if (s->state < 1 || s->state > 3) return TONAL_E_SMALL;
  // Comes before the status is looked at, so even a new first block (status 0) is refused after a
  // time-out; a reset, or a stop and a start, clears the result.
  if (s->result == 2 || s->result == 3) return 13;
  if (status < 0 || status > 2) return TONAL_E_ARG;
  s->state = 2;
  if (status == 0) ve_clear(s);
  // Checked before any byte is taken, so the block can be written again after reads have made
  // room.
  if (bytes > static_cast<uint32_t>(s->history.free_bytes)) return TONAL_E_FULL;
  byte_ring_write(&s->history, data, static_cast<int32_t>(bytes));
  const auto* in = static_cast<const uint8_t*>(data);
  int32_t rc = TONAL_OK;
  const int32_t window = s->prm.window_bytes, shift = s->prm.shift_bytes;
  // The input ring holds one window, so the block goes in by pieces with one frame step each. At 8
  // kHz, 1000 bytes on an empty ring enter as 400, 160, 160, 160 and 120: four frames, with 360
  // bytes left over.
  for (uint32_t done = 0;;) {
    const uint32_t room = static_cast<uint32_t>(s->input.free_bytes);
    const uint32_t piece = std::min(room, bytes - done);
    const bool last = piece < room;
    if (piece > 0) byte_ring_write(&s->input, in + done, static_cast<int32_t>(piece));
    done += piece;
    // A last block's end reaches the decider with its final frame: the end flag is set before the
    // step of the piece after which no whole window can come, also when that piece fills the
    // ring exactly (the next piece would be empty).
    const int64_t after = s->input.held >= window ? s->input.held - shift : s->input.held;
    if (status == 2 && (last || after + (bytes - done) < window)) s->end_flag = 2;
    rc = ve_frames(s);
    if (rc != TONAL_OK || s->stop_flag == 2 || last) break;
  }
  // Filled in also when rc reports a full store, since the frames up to there were decided.
  out[0] = s->result;
  out[1] = s->seg_start;
  out[2] = s->seg_end;
  return rc;
}

int32_t vad_session_read(vad_session* s, int32_t kind, void* buffer, uint32_t limit, uint32_t* copied, bool* empty) {
  if (!ve_session_ok(s) || !buffer || !copied || !empty || (kind != 0 && kind != 1)) return TONAL_E_ARG;
  if (s->state != 2 && s->state != 3) return TONAL_E_SMALL;
  byte_ring* store = kind == 1 ? &s->speech : &s->silence;
  if (store->capacity <= 0) return TONAL_E_SMALL;
  const int32_t n = byte_ring_read(store, buffer, static_cast<int32_t>(std::min<uint32_t>(limit, INT32_MAX)));
  *copied = n > 0 ? static_cast<uint32_t>(n) : 0;
  // The read has made room, so waiting audio moves up before *empty is judged. A store that is
  // full again is normal here, hence the ignored result.
  ve_move_audio(s);  // frames that waited for room follow
  *empty = store->held == 0;
  return TONAL_OK;
}

}  // namespace tonal
