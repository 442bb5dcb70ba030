/*
 * Feeds stored speech frames to a network in windows of ten and averages what it puts out. mf_run
 * picks up at next, copies each window, runs it through the wrapper and adds the delivered outputs
 * to the sums; mf_final turns these into averages in the statistics record. The wrapper keeps
 * state between calls, so it is replaced at init, at reset and after a run that delivered less
 * than it took in.
 */
#include "engine/quality/modules/tonal_mlp_fea_mod.h"

#include <cstring>

#include "engine/nn/ffnet/ffnet_module.h"
#include "engine/quality/modules/tonal_module_record.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_instance.h"
#include "engine/quality/tonal_network.h"
#include "engine/quality/tonal_signal.h"

namespace tonal {
namespace {

constexpr int32_t window_frames = 10;
constexpr size_t window_bytes = sizeof(float) * network_inputs;

int32_t mf_wrapper(mlp_fea_mod* m, context* c) {
  ffnet::dnn_module_destroy(m->wrapper);
  // Cleared before anything can fail, so an early return leaves no pointer to the destroyed
  // wrapper.
  m->wrapper = nullptr;
  if (!c->models || !c->models->network) return TONAL_E_NOROOM;
  return ffnet::dnn_module_create(c->models->network, network_act_bits, &m->wrapper) == 0 ? TONAL_OK : TONAL_E_NOROOM;
}

void mf_clear(mlp_fea_mod* m) {
  m->next = 0;
  m->windows = 0;
  m->delivered = 0;
  m->sums[0] = m->sums[1] = m->sums[2] = 0.0f;
}

int32_t mf_init(module_block* b) {
  mlp_fea_mod* m = module_of<mlp_fea_mod>(b);
  mf_clear(m);
  if (mf_wrapper(m, b->ctx) != TONAL_OK) return TONAL_E_NOROOM;
  m->window = static_cast<float*>(pool_calloc(b->ctx->owner, window_bytes));
  return m->window ? TONAL_OK : TONAL_E_NOROOM;
}

int32_t mf_run(module_block* b) {
  mlp_fea_mod* m = module_of<mlp_fea_mod>(b);
  context* c = b->ctx;
  const frame_store& store = c->signal->speech_frames;
  int32_t left = store.count - m->next;
  if (left < window_frames) return TONAL_OK;
  const int32_t wanted = left / window_frames;
  // The buffer holds one run's outputs only, so growing it copies nothing. The old one is freed
  // after the new one is obtained, which keeps the record usable when the pool has no room.
  if (wanted > m->output_room) {
    auto* grown = static_cast<float*>(pool_alloc(c->owner, sizeof(float) * network_outputs * wanted));
    if (!grown) return TONAL_E_NOMEM;
    pool_free(c->owner, m->outputs);
    m->outputs = grown;
    m->output_room = wanted;
  }
  m->delivered = 0;
  int32_t run = 0;
  int32_t at = m->next;
  while (left >= window_frames) {
    std::memcpy(m->window, store.frames + static_cast<size_t>(at) * frame_dims, window_bytes);
    // Marks the run's final window: with 25 frames waiting, the first window sees 25 left and
    // passes 0, the second sees 15 and passes 1.
    const int last = left < 2 * window_frames ? 1 : 0;
    if (ffnet::dnn_module_transform(m->wrapper, m->window, m->outputs + network_outputs * run, last, &m->delivered) != 0)
      break;
    ++run;
    ++m->windows;
    at += window_frames;
    left -= window_frames;
  }
  // A window still in the wrapper after a failure would be delivered into this run's buffer later:
  // a fresh wrapper drops it.
  if (m->delivered < run && mf_wrapper(m, c) != TONAL_OK) return TONAL_E_NOROOM;
  // Skips the rest too: of 25 frames the last 5 are passed over, and the next run starts with
  // newly stored ones.
  m->next = store.count;
  // Both bounds are needed: only outputs that were delivered, and only windows taken in this run,
  // may enter the sums.
  for (int32_t w = 0; w < m->delivered && w < run; ++w)
    for (int32_t k = 0; k < network_outputs; ++k) m->sums[k] += m->outputs[network_outputs * w + k];
  return TONAL_OK;
}

int32_t mf_final(module_block* b) {
  mlp_fea_mod* m = module_of<mlp_fea_mod>(b);
  // With no window run the averages stay as they were, and nothing is divided by 0.
  if (m->windows > 0) {
    float* averages = b->ctx->signal->stats.network_averages;
    for (int32_t k = 0; k < network_outputs; ++k) averages[k] = m->sums[k] / static_cast<float>(m->windows);
  }
  return TONAL_OK;
}

void mf_free_outputs(mlp_fea_mod* m, pool* p) {
  pool_free(p, m->outputs);
  m->outputs = nullptr;
  m->output_room = 0;
}

int32_t mf_fini(module_block* b) {
  mlp_fea_mod* m = module_of<mlp_fea_mod>(b);
  ffnet::dnn_module_destroy(m->wrapper);
  m->wrapper = nullptr;
  pool_free(b->ctx->owner, m->window);
  m->window = nullptr;
  mf_free_outputs(m, b->ctx->owner);
  return TONAL_OK;
}

int32_t mf_reset(module_block* b) {
  mlp_fea_mod* m = module_of<mlp_fea_mod>(b);
  mf_clear(m);
  if (mf_wrapper(m, b->ctx) != TONAL_OK) return TONAL_E_NOROOM;
  // The window is kept across resets and allocated here only if it is absent; it is cleared either
  // way.
  if (!m->window) m->window = static_cast<float*>(pool_alloc(b->ctx->owner, window_bytes));
  if (!m->window) return TONAL_E_NOROOM;
  std::memset(m->window, 0, window_bytes);
  mf_free_outputs(m, b->ctx->owner);
  return TONAL_OK;
}

}  // namespace

module_block* mlp_fea_mod_create(context* c) {
  return module_make<mlp_fea_mod>(c, mf_init, mf_run, mf_final, mf_fini, mf_reset);
}

}  // namespace tonal
