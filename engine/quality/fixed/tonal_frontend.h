#pragma once
// The fixed-point cepstral front end: a model (configuration; a private pool when made from a
// descriptor) and instances that frame 16-bit audio into 13 cepstral values per 10 ms, normalise
// them with an online cepstral mean, add deltas and accelerations (39) and scale each value to 16
// bits. Codes: 3 bad handle (tag), argument or parameter; 4 output store full; 6 not started;
// 7 no memory. With a pitch type (`ftr_usepitch`) every frame is followed by the pitch tracker's 2
// or 4 values.
#include <cstdint>

#include "engine/quality/fixed/tonal_byte_ring.h"
#include "engine/quality/fixed/tonal_cepstra.h"
#include "engine/quality/fixed/tonal_frontend_config.h"
#include "engine/quality/fixed/tonal_pitch.h"
#include "engine/quality/tonal_api.h"

namespace tonal {

struct pool;

inline constexpr uint32_t frontend_model_tag = 0xD8F18063u;
inline constexpr uint32_t frontend_instance_tag = 0xD8E08FBDu;

struct frontend_model {
  uint32_t tag;
  pool* p;
  pool* own_pool;  // made from a descriptor; released with the model
  frontend_config cfg;
  pitch_model* pitch;  // when the configuration has a pitch type
};

struct frontend_instance {
  uint32_t tag;
  frontend_model* model;
  pool* p;
  frontend_config cfg;  // the model's copy, changed by set; its prior mean carries over
  bool started;
  cepstra cep;
  int32_t (*ring)[13];  // ring_slots x 13
  int32_t ring_slots;   // the configured ring frames, or more when the frames in use need more
  byte_ring audio;      // one window of bytes
  byte_ring out;        // (dimension + pitch dimension) x cache frames x 4 bytes
  int16_t* window;      // window samples
  int32_t counter;      // index of the next frame (the first is 4)
  int32_t normalised;   // u: the next frame to normalise
  int32_t next_out;     // the next frame to scale into the store
  int32_t accumulated;  // n
  bool last_block;      // the final normalisation is done
  int32_t mean[13];
  int64_t acc[13];      // 64-bit: a long utterance's sum passes 32 bits
  pitch_instance* pitch;  // the model's tracker, fed with every block while the pitch type is set
};

// Exactly one of `p` and `desc` (a private pool, fixed region at least 40960 bytes). Text may be
// null. 3 for a refused text or arguments, 7 without memory; nothing is kept on failure.
int32_t frontend_model_create(pool* p, const TonalPoolDesc* desc, const char* text, frontend_model** out);
int32_t frontend_model_destroy(frontend_model* m);
int32_t frontend_instance_create(frontend_model* m, frontend_instance** out);
int32_t frontend_instance_destroy(frontend_instance* f);
int32_t frontend_set(frontend_instance* f, const char* key, const char* value);
// Allocates the analysis state for the configuration (3 when the analysis refuses it) and resets;
// on a started instance only resets.
int32_t frontend_start(frontend_instance* f);
// status 0 first block (resets the analysis), 1 continuation, 2 last.
int32_t frontend_write(frontend_instance* f, const void* data, int32_t bytes, int32_t status);
// Whole output frames (dimension x int16, then pitch dimension x int16 with pitch: copying stops
// when either has no frame left); *out_bytes gets the bytes copied (left unchanged when frames are
// not delivered: fixed model 0).
int32_t frontend_read(frontend_instance* f, void* buffer, int32_t bytes, int32_t* out_bytes);
int32_t frontend_reset(frontend_instance* f);

}  // namespace tonal
