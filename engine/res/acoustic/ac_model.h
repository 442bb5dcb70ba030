#pragma once
// The decoder acoustic model as the HMM-set resource holds it: the relocated views of a model
// blob (form 3: the 32-word record and its phone table; form 4: the 292-slot extended record),
// the per-dimension feature scale, the float HMM set derived from a form-3 model and the filler
// penalty of a form-4 model. Every table position these follow is checked to lie inside the blob;
// a blob that does not hold what its head promises is refused with 1290 and a log line.
#include <cstdint>
#include <vector>

#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/acoustic/hmm_set.h"
#include "engine/trellis/trvd_types.h"

namespace sres::ac_model {

constexpr int k_narrow_dim = 92;   // triphone-table side for models of up to 92 phones
constexpr int k_wide_dim = 228;    // and for wider ones (never narrowed again)
constexpr int k_model_head_bytes = 1024;  // the model file's own head, skipped
constexpr int k_max_emitting = 6;

// The triphone-table side a model of `phones` phones is read with, given the resource's side.
inline int phone_dim_for(int phones, int current) {
  return phones > k_narrow_dim || current == k_wide_dim ? k_wide_dim : k_narrow_dim;
}

// Form-3 view: fills model (words 0-8, 12, 16-26 relocated, 27-31 copied, blob and size in the
// unused words 9 and 10) and the phone table. The triphone table must hold every position of
// phones below the phone count for the side `phone_dim_for(count, current_dim)`.
int map_model(const void* blob, std::uint32_t size, int current_dim, trvd::AcModel* model,
              trvd::AcPhoneTable* phones);

// Form-4 view: 292 slots from the blob's first 290 words.
int map_model_ex(const void* blob, std::uint32_t size, ac_model_ex* out);

// The feature scale of the first n dimensions (n at most 43): mantissa / 2^(shift & 0xFF), times
// 10 for dimensions 13-25 and 100 for 26-38; dimensions 39-42 with 1, 10, 100, 1. Entries the
// model does not hold are 0.
void feature_scale(const trvd::AcModel& model, float* out, int n);

// The float HMM set of a form-3 model.
struct derived_set {
  hmm_set_head* set = nullptr;     // owned by the caller (free_hmm_image)
  std::int32_t size = 0;           // bytes of the image
  std::vector<hmm_state*> states;  // by state id, word-27 entries
};

// Builds the set (image layout of the resource, one block sized by a counting pass). 0; -1 when
// the phone names are not strictly ascending; 1290 for a model that does not hold what the set
// needs (tables, counts, state ids, Gaussians, emitting-state counts outside 1-6, a precision
// factor or scale of 0 in a used dimension, more than 40 used dimensions); 0x80000000 when memory
// cannot be had. Nothing is kept on failure.
int derive_set(const trvd::AcModel& model, const trvd::AcPhoneTable& phones, int phone_dim, int packed_size,
               int vec_size, const char* name, derived_set* out);

// Form 4: lowers the constant of every mixture of the filler HMM (number fil_index of the HMM
// number table) by amount. False, the model unchanged, when the filler cannot be followed inside
// the blob.
bool lower_filler_constants(const ac_model_ex& model, std::int32_t fil_index, std::int32_t amount);

// Mixture-record size of form-4 models.
constexpr int k_ex_mix_bytes = 224;
constexpr int k_ex_triphone_bytes = 16;

}  // namespace sres::ac_model
