#pragma once
// The voice-activity engine: it labels every 10 ms frame of a recording as speech or silence, cuts
// alternating speech and silence segments (speech widened by begin and end margins), reports a
// response time-out and a silence wait exceeded, and keeps the speech and the silence audio in
// two stores. The frame decisions come from the decider of `vad_type`; types 3 and 4 confirm
// onsets with the model check, whose front end and mixture come from a model resource.
//
// Engine and session records carry the tag 0x01330485. Codes: 3 bad handle, argument, parameter
// or model; 4 a store or the history has no room; 7 no memory; 10 wrong state; 13 a time-out has
// already ended the session. Session states: 0 created, 1 started, 2 running, 4 stopped (3 is
// taken where 2 is).
#include <cstddef>
#include <cstdint>

#include "engine/quality/fixed/tonal_byte_ring.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/vad/tonal_gmm.h"
#include "engine/quality/vad/tonal_vad_decider.h"
#include "engine/quality/vad/tonal_vad_params.h"

namespace tonal {

struct pool;
struct frontend_model;
struct frontend_instance;
struct vad_check;

inline constexpr uint32_t vad_tag = 0x01330485u;
inline constexpr int32_t vad_label_ring = 10240;
inline constexpr int32_t vad_history_min = 1280000;
inline constexpr size_t vad_min_fixed = 409600;
// The model resource record: five little-endian 32-bit words, then its texts and blobs.
// Word 0 is the whole record's length in bytes (what a caller that read it from a file got);
// words 1 to 4 the offset and length of the front-end parameter text and of the mixture blob,
// counted from the record's start.
inline constexpr size_t vad_resource_head = 20;

// What the model check needs, made from a model resource: copies of the text and the blob, the
// mixture loaded over the copy, and the front-end model made from the text.
struct vad_model_data {
  char* text;
  uint8_t* blob;
  size_t blob_size;
  gmm_model gmm;
  frontend_model* front;
};

// Engines and sessions carry the same tag: the record kind after it tells one from the other.
enum vad_record_kind : uint32_t { vad_kind_engine = 1, vad_kind_session = 2 };

struct vad_engine {
  pool* p;
  uint32_t tag;
  uint32_t kind;   // vad_kind_engine
  pool* own_pool;  // made from a descriptor; released with the engine
  vad_params prm;
  vad_model_data* model;
};

struct vad_session {
  pool* p;
  uint32_t tag;
  uint32_t kind;   // vad_kind_session
  vad_engine* engine;
  vad_params prm;
  frontend_instance* front;  // when the engine has a model
  const vad_decider_ops* ops;
  void* decider;
  vad_check* check;          // types 3 and 4
  bool built;                // decider and buffers exist
  byte_ring input;           // one window
  int16_t* window;
  byte_ring history;         // the audio of frames not yet moved into a store
  byte_ring speech;          // absent (no capacity) when its size is 0
  byte_ring silence;
  uint8_t state, end_flag, stop_flag;
  int32_t frame_count, boundary, labelled, candidate, anchor, silence_mark;
  int32_t seg_start, seg_end, result;
  int32_t end_margin_pending, speech_end_pending;  // -1 pending
  int32_t moved;             // frames whose audio has left the history for a store
  uint8_t labels[vad_label_ring];
};

// Exactly one of `p` and `desc` (a private pool with a fixed region of at least 409600 bytes).
// `resource` (a model resource record) and `text` may be null. 3 for a refused text, resource or
// arguments, 7 without memory; nothing is kept on failure.
int32_t vad_engine_create(pool* p, const TonalPoolDesc* desc, const void* resource, const char* text, vad_engine** out);
int32_t vad_engine_destroy(vad_engine* e);
// Builds the model data from a resource record: 3 for a record or blob that does not hold
// together, 7 without memory, a front-end code for its text.
int32_t vad_model_build(pool* p, const void* resource, vad_model_data** out);
void vad_model_free(pool* p, vad_model_data* m);

int32_t vad_session_create(vad_engine* e, vad_session** out);
int32_t vad_session_destroy(vad_session* s);
// Allowed in states 0 and 4 (10 otherwise): the first start builds the decider and the buffers
// (3 for a type without a decider), later ones reset; then state 1.
int32_t vad_session_start(vad_session* s);
// One block (status 0 first, resetting the session; 1 continuation; 2 last). Allowed in states 1
// to 3 (10), 13 after a time-out. The block joins the history (4 when it does not fit, nothing
// processed) and is fed into the input ring as far as its room allows, one frame step a piece;
// with a last block the end flag becomes 2 before the step of its final frame (or of its last
// piece when no frame is left). out: result, segment start, segment end.
int32_t vad_session_write(vad_session* s, const void* data, uint32_t bytes, int32_t status, int32_t out[3]);
// kind 1 the speech store, 0 the silence store (3 otherwise; 10 when it is absent or the state is
// not 2 or 3): copies up to `limit` bytes, oldest first; *empty is set when the store is empty
// after the copy.
int32_t vad_session_read(vad_session* s, int32_t kind, void* buffer, uint32_t limit, uint32_t* copied, bool* empty);
// Clears the labels and every segmentation variable, the decider, the model check, the front end,
// the rings and the stores.
int32_t vad_session_reset(vad_session* s);
// Reset, then state 4 (10 in state 0).
int32_t vad_session_stop(vad_session* s);
// One key into the session's parameters, allowed in states 0 and 4 (10 otherwise); in state 4
// the decider and buffers are built again at once and the session reset.
int32_t vad_session_set(vad_session* s, const char* key, const char* value);
// Frame i's label (1 speech, 0 silence) while labelled - 10240 <= i < labelled.
inline int32_t vad_session_label(const vad_session* s, int32_t i) { return s->labels[i % vad_label_ring]; }
inline bool vad_engine_ok(const vad_engine* e) { return e && e->tag == vad_tag && e->kind == vad_kind_engine; }
inline bool vad_session_ok(const vad_session* s) { return s && s->tag == vad_tag && s->kind == vad_kind_session; }

}  // namespace tonal
