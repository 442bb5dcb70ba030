/*
 * Checks arguments and handles, then passes each call to the tonal engine or session behind the
 * handle and translates its outputs into the caller's records. Handles are the addresses of those
 * objects under opaque types, so there is no lookup table and no state kept here. Sessions take
 * their memory from the engine's pool, which is why creating and destroying them involves the
 * engine. Outputs are written only after the checks have passed.
 */
#include "engine/quality/voxgate/voxgate_ops.h"

#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_vad_engine.h"
#include "engine/quality/vad/tonal_vad_params.h"

namespace voxgate {
namespace {

tonal::vad_engine* engine_of(scVoxEngine e) { return reinterpret_cast<tonal::vad_engine*>(e); }
tonal::vad_session* session_of(scVoxInstance i) { return reinterpret_cast<tonal::vad_session*>(i); }

bool engine_ok(scVoxEngine e) { return tonal::vad_engine_ok(engine_of(e)); }
bool instance_ok(scVoxInstance i) { return tonal::vad_session_ok(session_of(i)); }
// States 2 and 3 are the ones in which frame labels may be queried.
bool running(const tonal::vad_session* s) { return s->state == 2 || s->state == 3; }

}  // namespace

int32_t initialize(scVoxEngine* out, void* pool_or_desc, const scVoxResource* resource, const char* text) {
  if (!out || !pool_or_desc) return SCVOX_E_ARG;
  *out = nullptr;
  // A pool record begins with its descriptor's copy, whose marker is -1; a descriptor's is 0.
  const auto* head = static_cast<const TonalPoolDesc*>(pool_or_desc);
  // From here exactly one of pool and descriptor is non-null: a marker of -1 hands over the
  // caller's pool, anything else makes the engine work from the descriptor.
  tonal::pool* p = head->pool_marker == -1 ? static_cast<tonal::pool*>(pool_or_desc) : nullptr;
  tonal::vad_engine* e = nullptr;
  const int32_t rc = tonal::vad_engine_create(p, p ? nullptr : head, resource, text, &e);
  if (rc != 0) return rc;
  *out = reinterpret_cast<scVoxEngine>(e);
  return SCVOX_OK;
}

int32_t uninitialize(scVoxEngine e) {
  if (!engine_ok(e)) return SCVOX_E_ARG;
  return tonal::vad_engine_destroy(engine_of(e));
}

int32_t create_instance(scVoxEngine e, scVoxInstance* out, const char* text) {
  if (!out || !engine_ok(e)) return SCVOX_E_ARG;
  *out = nullptr;
  tonal::vad_session* s = nullptr;
  int32_t rc = tonal::vad_session_create(engine_of(e), &s);
  if (rc != 0) return rc;
  // A null text keeps the parameters the new session came with. A refused text may already have
  // applied its earlier keys, so the session is destroyed and the caller's handle stays null.
  if (text) rc = tonal::vad_params_apply_text(&s->prm, text);
  if (rc != 0) {
    tonal::vad_session_destroy(s);
    return rc;
  }
  *out = reinterpret_cast<scVoxInstance>(s);
  return SCVOX_OK;
}

int32_t destroy_instance(scVoxEngine e, scVoxInstance i) {
  if (!e || !instance_ok(i)) return SCVOX_E_ARG;
  // The instance is freed into the engine's pool: one of another engine's pool is refused.
  if (session_of(i)->p != engine_of(e)->p) return SCVOX_E_ARG;
  return tonal::vad_session_destroy(session_of(i));
}

int32_t set_param(scVoxInstance i, const char* key, const char* value) {
  if (!key || !value || !instance_ok(i)) return SCVOX_E_ARG;
  return tonal::vad_session_set(session_of(i), key, value);
}

int32_t start(scVoxInstance i) {
  if (!instance_ok(i)) return SCVOX_E_ARG;
  return tonal::vad_session_start(session_of(i));
}

int32_t write_data(scVoxInstance i, const scVoxAudioChunk* block, scVoxWriteResult* result) {
  if (!block || !result || !instance_ok(i)) return SCVOX_E_ARG;
  int32_t out[3] = {};
  const int32_t rc = tonal::vad_session_write(session_of(i), block->data, block->bytes, block->status, out);
  // These two codes leave the caller's result untouched. Under every other code, errors included,
  // the three values are copied, and they are zero where the session wrote nothing.
  if (rc == SCVOX_E_STATE || rc == SCVOX_E_ENDED) return rc;
  result->result = out[0];
  result->start = out[1];
  result->end = out[2];
  return rc;
}

int32_t read_data(scVoxInstance i, scVoxReadBuffer* buffer, uint32_t limit, int32_t kind) {
  // Only the low 16 bits choose the store, so 65537 narrows to 1 and reads the speech store.
  const int16_t k = static_cast<int16_t>(kind);
  if (!buffer || !buffer->data || limit == 0 || (k != 0 && k != 1) || !instance_ok(i)) return SCVOX_E_ARG;
  uint32_t copied = 0;
  bool empty = false;
  const int32_t rc = tonal::vad_session_read(session_of(i), k, buffer->data, limit, &copied, &empty);
  if (rc != 0) return rc;
  buffer->copied = copied;
  if (empty) buffer->status = 2;
  return SCVOX_OK;
}

int32_t get_frame_state(scVoxInstance i, int32_t frame, int16_t* label) {
  if (!label || !instance_ok(i)) return SCVOX_E_ARG;
  const tonal::vad_session* s = session_of(i);
  if (!running(s)) return SCVOX_E_STATE;
  // This test must come before the range check, which would refuse the same frame. With 120
  // labelled frames and end_flag 2, frame 119 yields its label, 120 yields SCVOX_END and 121
  // yields SCVOX_E_ARG.
  if (frame == s->labelled && s->end_flag == 2) return SCVOX_END;
  if (frame < 0 || frame >= s->labelled) return SCVOX_E_ARG;
  *label = static_cast<int16_t>(tonal::vad_session_label(s, frame));
  return SCVOX_OK;
}

int32_t stop(scVoxInstance i) {
  if (!instance_ok(i)) return SCVOX_E_ARG;
  return tonal::vad_session_stop(session_of(i));
}

}  // namespace voxgate
