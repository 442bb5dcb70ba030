/*
 * Turns an image record into a converted HMM set and scores feature frames against its states.
 * Loading checks that models 0 and 1 each yield a usable first state through the same lookup that
 * callers use to pick a state for scoring. The scorer computes one log term per mixture and folds
 * the terms together with the log-sum step.
 */
#include "engine/quality/tonal_hmm.h"

#include <cmath>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_network.h"
#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/hmm_set.h"

namespace tonal {

int32_t hmm_set_load(const void* record, sres::hmm_set_head** out) {
  *out = nullptr;
  const uint8_t* payload = nullptr;
  size_t length = 0;
  const int32_t rc = resource_image(record, &payload, &length);
  if (rc != TONAL_OK) return rc;
  if (length == 0) return TONAL_OK;  // an empty record holds no set
  if (length < 4) {
    log_error("TonalInitialize | the HMM set resource of %zu bytes has no image offset.", length);
    return -1;
  }
  uint16_t offset = 0;
  std::memcpy(&offset, payload + 2, sizeof offset);
  // An offset equal to the length passes here and hands the reader an empty image to judge.
  if (offset > length) {
    log_error("TonalInitialize | the HMM set image at byte %u lies past its %zu bytes.", unsigned{offset}, length);
    return -1;
  }
  sres::hmm_set_head* set = nullptr;
  int32_t used = 0;
  uint32_t states = 0;
  if (sres::hmm_image::convert_file_image(payload + offset, length - offset, hmm_packed, &set, &used, &states) != 0)
    return -1;
  const char* refused = nullptr;
  // The converted size and the models are known only after conversion, so a set refused here
  // already exists and has to be freed.
  if (static_cast<size_t>(used) > hmm_set_cap) refused = "is over 10 MiB";
  else if (set->vec_size != hmm_dims) refused = "has vectors other than 39 values";
  else if (!hmm_first_state(set, 0) || !hmm_first_state(set, 1)) refused = "has no two models with emitting states";
  if (refused) {
    log_error("TonalInitialize | the HMM set image %s; nothing kept.", refused);
    sres::free_hmm_image(set);
    return -1;
  }
  *out = set;
  return TONAL_OK;
}

void hmm_set_release(sres::hmm_set_head* set) {
  if (set) sres::free_hmm_image(set);
}

const sres::hmm_state* hmm_first_state(const sres::hmm_set_head* set, int32_t index) {
  if (!set || index < 0 || static_cast<uint32_t>(index) >= set->hmm_count || !set->hmms) return nullptr;
  const sres::hmm_def* h = set->hmms[index];
  if (!h || h->state_count < 3 || !h->states) return nullptr;
  const sres::hmm_state* s = h->states[0];
  return s && s->mix_count > 0 && s->mixes ? s : nullptr;
}

float hmm_log_add(float running, float term) {
  const float a = running > term ? running : term;
  const float b = running > term ? term : running;
  if (a < -5e9f) return sres::k_log_zero;
  const float d = b - a;
  // This is ln(e^a + e^b) with the larger value factored out, so the exponential cannot overflow.
  // For -2 and -3, d is -1 and the sum is -2 + ln(1.368), about -1.687. Below -10 the term would
  // add less than 0.00005.
  return d >= -10.0f ? a + std::log(1.0f + std::exp(d)) : a;
}

bool hmm_frame_score(const sres::hmm_state* state, const float* frame, float* out) {
  if (!state || state->mix_count == 0 || !state->mixes) return false;
  float sum = sres::k_log_zero;
  for (uint32_t k = 0; k < state->mix_count; ++k) {
    const sres::hmm_mix* x = state->mixes[k];
    if (!x || !x->mean || !x->ivar) return false;
    float d = 0;
    for (int32_t i = 0; i < hmm_dims; ++i) {
      const float e = frame[i] - x->mean[i];
      d += e * e * x->ivar[i];
    }
    // With term -1, gconst 70 and a distance of 30 the mixture gives -1 - 50 = -51.
    sum = hmm_log_add(sum, x->term - 0.5f * (x->gconst + d));
  }
  *out = sum;
  return true;
}

}  // namespace tonal
