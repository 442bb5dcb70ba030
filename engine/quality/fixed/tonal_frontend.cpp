// The fixed-point front end: framing, the frame ring, online CMN, regressions and output scaling.
#include "engine/quality/fixed/tonal_frontend.h"

#include <algorithm>
#include <cstring>

#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"

namespace tonal {
namespace {

// Turns 16-bit audio into scaled feature frames, with pitch values appended on reading if enabled.
// frontend_write cuts overlapping windows from a byte ring and has each analysed into the frame
// ring; with CMN a delayed step then subtracts a mean in place, and fe_emit moves frames whose
// neighbours are ready to the output ring that frontend_read drains. Three frame numbers starting
// at 4 drive this: counter, the next to analyse, and normalised and next_out, which never pass it.
// An instance must be started before it is written to or read.
constexpr int32_t fe_cmn_wait = 105;  // frames gathered before the running mean is first used

// Runs also on an instance never started or started only halfway, whose pointers are still zero
// from pool_calloc. The pitch tracker is left alone.
void fe_free_state(frontend_instance* f) {
  cepstra_release(&f->cep, f->p);
  pool_free(f->p, f->ring);
  pool_free(f->p, f->window);
  byte_ring_free(&f->audio);
  byte_ring_free(&f->out);
  f->ring = nullptr;
  f->window = nullptr;
  f->started = false;
}

bool fe_pitch_on(const frontend_instance* f) { return f->pitch && f->cfg.pitch_type != 0; }

void fe_reset_analysis(frontend_instance* f) {
  // Numbers 0 to 3 belong to copies of the first frame. The output ring is not cleared here, so a
  // first block keeps frames not yet read.
  f->counter = 4;
  f->normalised = 4;
  f->next_out = 4;
  f->accumulated = 0;
  f->last_block = false;
  std::memcpy(f->mean, f->cfg.prior_mean, sizeof(f->mean));
  std::memset(f->acc, 0, sizeof(f->acc));
  byte_ring_reset(&f->audio);
}

const int32_t* fe_frame(const frontend_instance* f, int32_t t) {
  return f->ring[t % f->ring_slots];
}

// Frame t's neighbour at t + d: before the first frame the first frame, after the last block
// past the newest the newest.
const int32_t* fe_neighbour(const frontend_instance* f, int32_t t, int32_t d) {
  // With CMN the copies in slots 0 to 3 are never normalised, so the lower clamp goes to frame 4
  // itself.
  int32_t i = std::max(t + d, 4);
  if (f->last_block) i = std::min(i, f->counter - 1);
  return fe_frame(f, i);
}

// Without CMN the first frame, 4, goes out once five frames are in (counter 9). With CMN and
// cmn_min_frames of 105 or more it waits until normalised reaches 9, which takes 109 frames.
bool fe_available(const frontend_instance* f, int32_t t) {
  if (t >= f->counter) return false;
  if (f->last_block) return true;
  if (t + 4 >= f->counter) return false;              // code 5: the future neighbours are missing
  if (f->cfg.cmn && t + 4 >= f->normalised) return false;  // code 11: not yet normalised
  return true;
}

// A left shift (an output Q far above the shift) saturates rather than overflowing.
int16_t fe_scale(const frontend_config& c, int k, int64_t v) {
  // The 13th value comes in Q20 and the others in Q22, and the derivatives follow suit, hence 5
  // against 7: with shifts[k] equal to output_q both keep 15 fraction bits (20 - 5 and 22 - 7).
  const bool last = k == 12 || k == 25 || k == 38;
  const int shift = c.shifts[k] - c.output_q + (last ? 5 : 7);
  return fixed_shift_sat16((int64_t{c.multipliers[k]} * v) / 32768, shift);
}

int32_t fe_emit(frontend_instance* f) {
  const int dim = f->cfg.dimension;
  while (fe_available(f, f->next_out)) {
    const int32_t t = f->next_out;
    int16_t y[39];
    const int32_t* c = fe_frame(f, t);
    for (int i = 0; i < 13; ++i) y[i] = fe_scale(f->cfg, i, c[i]);
    if (dim == 39) {
      const int32_t *m4 = fe_neighbour(f, t, -4), *m3 = fe_neighbour(f, t, -3), *m2 = fe_neighbour(f, t, -2),
                    *m1 = fe_neighbour(f, t, -1), *p1 = fe_neighbour(f, t, 1), *p2 = fe_neighbour(f, t, 2),
                    *p3 = fe_neighbour(f, t, 3), *p4 = fe_neighbour(f, t, 4);
      for (int i = 0; i < 13; ++i) {
        // Both regressions are left undivided: d carries a factor of 10, and a, which is d's
        // formula applied to d itself, a factor of 100. A ramp rising by 1 per frame gives d = 2 x
        // 4 + 2 = 10 and a = 0.
        const int64_t d = 2 * (int64_t{p2[i]} - m2[i]) + (int64_t{p1[i]} - m1[i]);
        const int64_t a = 4 * (int64_t{m4[i]} + m3[i] + p3[i] + p4[i] - m1[i] - p1[i]) + m2[i] + p2[i] - 10 * int64_t{c[i]};
        y[13 + i] = fe_scale(f->cfg, 13 + i, d);
        y[26 + i] = fe_scale(f->cfg, 26 + i, a);
      }
    }
    const int32_t rc = byte_ring_write(&f->out, y, dim * 2);
    if (rc != TONAL_OK) return rc == TONAL_E_FULL ? TONAL_E_FULL : rc;
    ++f->next_out;
  }
  return TONAL_OK;
}

void fe_normalise(frontend_instance* f, int32_t t) {
  int32_t* c = f->ring[t % f->ring_slots];
  for (int i = 0; i < 13; ++i) c[i] = static_cast<int32_t>(int64_t{c[i]} - f->mean[i]);
}

void fe_cmn_step(frontend_instance* f) {
  const int32_t* c = fe_frame(f, f->counter - 1);
  // The newest frame is still raw here, as normalised has not passed it. Deviations from the prior
  // are summed in units of 512, which the factor 512 in the mean below undoes.
  for (int i = 0; i < 13; ++i) f->acc[i] += (int64_t{c[i]} - f->cfg.prior_mean[i]) >> 9;
  ++f->accumulated;
  const int32_t n = f->accumulated;
  if (f->counter - 4 < f->cfg.cmn_min_frames) {
    if (n < fe_cmn_wait) return;
    // Before cmn_min_frames is reached the measured deviation counts only in part: 105 frames
    // (counter 109) give a = 414, or 414 / 512 = 0.81 of it, and 200 frames (counter 204) give
    // 511.
    const int64_t a = (int64_t{f->counter} * 2097 + 620758) >> 11;
    for (int i = 0; i < 13; ++i) f->mean[i] = static_cast<int32_t>(a * (f->acc[i] / n) + f->cfg.prior_mean[i]);
  } else {
    for (int i = 0; i < 13; ++i) f->mean[i] = static_cast<int32_t>(512 * (f->acc[i] / n) + f->cfg.prior_mean[i]);
  }
  // One frame is normalised for each one that arrives, so the delay stays constant: after a
  // 105-frame wait the frame taken is 104 behind the newest.
  fe_normalise(f, f->normalised++);
}

void fe_analyse_frame(frontend_instance* f) {
  int32_t frame[13];
  cepstra_analyse(&f->cep, f->window, frame);
  const int32_t t = f->counter;
  std::memcpy(f->ring[t % f->ring_slots], frame, sizeof(frame));
  if (t == 4)
    for (int s = 0; s < 4; ++s) std::memcpy(f->ring[s % f->ring_slots], frame, sizeof(frame));
  ++f->counter;
  if (f->cfg.cmn) fe_cmn_step(f);
}

void fe_finish(frontend_instance* f) {
  // Frames still waiting take the last mean, which is the prior itself if the utterance ended
  // before the first update.
  if (f->cfg.cmn) {
    while (f->normalised < f->counter) fe_normalise(f, f->normalised++);
    const int32_t n = f->accumulated;
    // Only more than 80 frames move the prior, by 102 / 512 or about a fifth of the mean
    // deviation. The instance's own configuration holds it, so later utterances start from it and
    // the model is unchanged.
    if (n > 80)
      for (int i = 0; i < 13; ++i) f->cfg.prior_mean[i] = static_cast<int32_t>(f->cfg.prior_mean[i] + (f->acc[i] / n) * 102);
    std::memcpy(f->mean, f->cfg.prior_mean, sizeof(f->mean));
    std::memset(f->acc, 0, sizeof(f->acc));
    f->accumulated = 0;
  }
  f->last_block = true;
}

}  // namespace

int32_t frontend_model_create(pool* p, const TonalPoolDesc* desc, const char* text, frontend_model** out) {
  if (!out || (p == nullptr) == (desc == nullptr)) return TONAL_E_ARG;
  *out = nullptr;
  pool* own = nullptr;
  if (desc) {
    const int32_t rc = pool_create(&own, desc, pool_min_fixed_tonal);
    if (rc != TONAL_OK) return rc;
    p = own;
  }
  auto* m = static_cast<frontend_model*>(pool_calloc(p, sizeof(frontend_model)));
  if (!m) {
    if (own) pool_destroy(own);
    return TONAL_E_NOMEM;
  }
  m->p = p;
  m->own_pool = own;
  frontend_config_defaults(&m->cfg);
  int32_t rc = frontend_config_apply_text(&m->cfg, text);
  if (rc == TONAL_OK && m->cfg.pitch_type != 0) {
    char preset[pitch_preset_bytes];
    rc = pitch_preset_text(m->cfg, preset);
    if (rc == TONAL_OK) rc = pitch_model_create(p, preset, &m->pitch);
  }
  if (rc != TONAL_OK) {
    pool_free(p, m);
    if (own) pool_destroy(own);
    return rc;
  }
  m->tag = frontend_model_tag;
  *out = m;
  return TONAL_OK;
}

int32_t frontend_model_destroy(frontend_model* m) {
  if (!m || m->tag != frontend_model_tag) return TONAL_E_ARG;
  // The model may lie inside its own pool, so the pool pointer is read before the model is freed
  // and the pool goes last.
  pool* own = m->own_pool;
  m->tag = 0;
  if (m->pitch) pitch_model_destroy(m->pitch);
  pool_free(m->p, m);
  if (own) pool_destroy(own);
  return TONAL_OK;
}

int32_t frontend_instance_create(frontend_model* m, frontend_instance** out) {
  if (!out) return TONAL_E_ARG;
  *out = nullptr;
  if (!m || m->tag != frontend_model_tag) return TONAL_E_ARG;
  auto* f = static_cast<frontend_instance*>(pool_calloc(m->p, sizeof(frontend_instance)));
  if (!f) return TONAL_E_NOMEM;
  f->model = m;
  f->p = m->p;
  f->cfg = m->cfg;
  if (m->pitch) {
    const int32_t rc = pitch_instance_create(m->pitch, &f->pitch);
    if (rc != TONAL_OK) {
      pool_free(m->p, f);
      return rc;
    }
  }
  f->tag = frontend_instance_tag;
  *out = f;
  return TONAL_OK;
}

int32_t frontend_instance_destroy(frontend_instance* f) {
  if (!f || f->tag != frontend_instance_tag) return TONAL_E_ARG;
  fe_free_state(f);
  if (f->pitch) pitch_instance_destroy(f->pitch);
  f->tag = 0;
  pool_free(f->p, f);
  return TONAL_OK;
}

int32_t frontend_start(frontend_instance* f) {
  if (!f || f->tag != frontend_instance_tag) return TONAL_E_ARG;
  if (fe_pitch_on(f)) {
    const int32_t rc = pitch_start(f->pitch);
    if (rc != TONAL_OK) return rc;
  }
  if (!f->started) {
    const frontend_config& c = f->cfg;
    int32_t rc = cepstra_prepare(&f->cep, frontend_cepstra_settings(c), f->p);
    if (rc != TONAL_OK) return rc;
    // The ring holds at least the frames an output frame still needs: its four neighbours on both
    // sides and, with CMN, the frames waiting for the mean (105 gathered before the first is
    // normalised). A shorter ring would overwrite frames before they are normalised or read.
    f->ring_slots = std::max(c.ring_frames, c.cmn ? fe_cmn_wait + 8 : 9);
    // After a 105-frame CMN wait, frame t goes out when t + 108 has just been stored and t + 4
    // normalised, so t - 4 to t + 108 must be held: 113 slots, which is 105 + 8.
    f->ring = static_cast<int32_t(*)[13]>(pool_calloc(f->p, sizeof(int32_t) * 13 * static_cast<size_t>(f->ring_slots)));
    f->window = static_cast<int16_t*>(pool_alloc(f->p, sizeof(int16_t) * static_cast<size_t>(c.window_samples)));
    // An output frame takes dimension x 2 bytes, so 39 values without pitch and 100 cache frames
    // make 15600 bytes, or 200 frames. The product is 64-bit so that the limit is checked before
    // narrowing.
    const int64_t store = int64_t{c.dimension + c.pitch_dimension} * c.cache_frames * 4;
    rc = (!f->ring || !f->window) ? TONAL_E_NOMEM : byte_ring_create(&f->audio, f->p, c.window_bytes);
    if (rc == TONAL_OK) rc = store > (1 << 30) ? TONAL_E_ARG : byte_ring_create(&f->out, f->p, static_cast<int32_t>(store));
    if (rc != TONAL_OK) {
      fe_free_state(f);
      return rc;
    }
    f->started = true;
  }
  fe_reset_analysis(f);
  byte_ring_reset(&f->out);
  return TONAL_OK;
}

int32_t frontend_set(frontend_instance* f, const char* key, const char* value) {
  if (!f || f->tag != frontend_instance_tag) return TONAL_E_ARG;
  const frontend_config before = f->cfg;
  frontend_config changed = f->cfg;
  int32_t rc = frontend_config_set(&changed, key, value);
  // A pitch type needs the tracker the model made: an instance of a model without one refuses it.
  if (rc == TONAL_OK && changed.pitch_type != 0 && !f->pitch) return TONAL_E_ARG;
  const bool was = f->started;
  // Buffer sizes and tables depend on the settings, so a started instance is rebuilt, even when
  // frontend_config_set failed; this also drops unread output.
  if (was) fe_free_state(f);
  f->cfg = rc == TONAL_OK ? changed : before;
  if (rc == TONAL_OK && fe_pitch_on(f)) {
    // The tracker takes the preset made again from the changed record, key by key.
    char preset[pitch_preset_bytes];
    rc = pitch_preset_text(f->cfg, preset);
    param_pair pairs[param_slots];
    int count = 0;
    if (rc == TONAL_OK) rc = params_parse(preset, pairs, &count);
    for (int i = 0; rc == TONAL_OK && i < count; ++i) rc = pitch_set(f->pitch, pairs[i].key, pairs[i].value);
  }
  if (was) {
    const int32_t s = frontend_start(f);
    if (rc == TONAL_OK) return s;
  }
  return rc;
}

int32_t frontend_write(frontend_instance* f, const void* data, int32_t bytes, int32_t status) {
  if (!f || f->tag != frontend_instance_tag) return TONAL_E_ARG;
  if (!f->started) return TONAL_E_STATE;
  if (bytes < 0 || (bytes > 0 && !data) || status < 0 || status > 2) return TONAL_E_ARG;
  // Has to precede the last_block test, since a first block clears that flag.
  if (status == 0) fe_reset_analysis(f);
  if (f->last_block) return TONAL_E_STATE;  // after the last block only a first block starts again
  int32_t pitch_rc = TONAL_OK;
  if (fe_pitch_on(f)) pitch_rc = pitch_write(f->pitch, data, bytes, status);
  const auto* in = static_cast<const uint8_t*>(data);
  const int32_t shift_bytes = (f->cfg.sample_rate / 100) * 2;
  int32_t rc = TONAL_OK;
  for (int32_t done = 0; done < bytes;) {
    // The audio ring is created one window large and the inner loop leaves less than a window in
    // it, so each pass finds free space. At 8000 Hz a 400-byte window advances by 160 bytes and
    // 240 stay for the next.
    const int32_t piece = std::min(bytes - done, f->audio.free_bytes);
    byte_ring_write(&f->audio, in + done, piece);
    done += piece;
    while (f->audio.held >= f->cfg.window_bytes) {
      byte_ring_read_advance(&f->audio, f->window, f->cfg.window_bytes, shift_bytes);
      fe_analyse_frame(f);
      if (f->cfg.fixed_model) {
        const int32_t e = fe_emit(f);
        // A failed output does not stop the loop: the whole block is still analysed, and the last
        // such error is returned ahead of the tracker's.
        if (e != TONAL_OK) rc = e;
      }
    }
  }
  if (status == 2) {
    fe_finish(f);
    if (f->cfg.fixed_model) {
      const int32_t e = fe_emit(f);
      if (e != TONAL_OK) rc = e;
    }
  }
  return rc != TONAL_OK ? rc : pitch_rc;
}

int32_t frontend_read(frontend_instance* f, void* buffer, int32_t bytes, int32_t* out_bytes) {
  if (!f || f->tag != frontend_instance_tag || !out_bytes || bytes < 0 || (bytes > 0 && !buffer)) return TONAL_E_ARG;
  if (!f->started) return TONAL_E_STATE;
  if (!f->cfg.fixed_model) return TONAL_OK;
  const int32_t frame = f->cfg.dimension * 2;
  if (!fe_pitch_on(f)) {
    const int32_t n = std::min(bytes / frame, f->out.held / frame) * frame;
    *out_bytes = n > 0 ? byte_ring_read(&f->out, buffer, n) : 0;
    return TONAL_OK;
  }
  // Each cepstral frame with the tracker's frame of the same index.
  const int32_t pitch_bytes = f->pitch->cfg.dimension * 2, take = f->cfg.pitch_dimension * 2;
  // Only whole frames present in both streams are joined: dimension 39 with pitch_dimension 1
  // takes 80 bytes, so a 200-byte buffer gets at most 2.
  const int32_t frames = std::min({bytes / (frame + take), f->out.held / frame, pitch_frames_held(f->pitch)});
  auto* out = static_cast<uint8_t*>(buffer);
  int16_t values[4];
  for (int32_t k = 0; k < frames; ++k) {
    byte_ring_read(&f->out, out, frame);
    int32_t got = 0;
    pitch_read(f->pitch, values, pitch_bytes, &got);
    std::memcpy(out + frame, values, static_cast<size_t>(std::min(take, pitch_bytes)));
    out += frame + take;
  }
  *out_bytes = frames * (frame + take);
  return TONAL_OK;
}

// Clears the stream but keeps the buffers and the prior mean learned from earlier utterances.
int32_t frontend_reset(frontend_instance* f) {
  if (!f || f->tag != frontend_instance_tag) return TONAL_E_ARG;
  if (!f->started) return TONAL_E_STATE;
  fe_reset_analysis(f);
  byte_ring_reset(&f->out);
  if (fe_pitch_on(f)) pitch_reset(f->pitch);
  return TONAL_OK;
}

}  // namespace tonal
