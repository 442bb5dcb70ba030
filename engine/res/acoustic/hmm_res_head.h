#pragma once
// The head of HMM-set resource files: the common head (the magic, names, "data_size" at 380,
// "res_type_ex" at 388) followed by the type fields of this type. The binary head is 540 bytes of
// a 1024-byte record. "res_type_ex" 1 to 5 chooses the model form 0 to 4 (0 keeps the form).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/res/res_head.h"

namespace sres {

constexpr int k_hmm_res_type = 1;        // "hmm_res"
constexpr int k_hmm_dict_res_type = 15;  // "hmm_dict_res"
constexpr int k_max_packed_vector = 64;

struct hmm_res_head_t {
  static constexpr std::size_t bin_size = 540;
  static constexpr std::size_t data_size_offset = head_off::data_size;
};
using hmm_res_head = hmm_res_head_t;

namespace hmm_head_off {
constexpr std::size_t packed_vector_size = 392, vector_size = 396, fil_penalty = 400, fil_index = 404;
}

// The type fields of the head.
struct hmm_head_values {
  std::int32_t packed_vector_size = 0;
  std::int32_t vector_size = 0;
  float fil_penalty = 0.0f;
  std::int32_t fil_index = -1;
};

hmm_head_values read_hmm_head_values(const SRes_head& head);
void write_hmm_head_values(SRes_head& head, const hmm_head_values& v);

// What a writer of binary HMM-set resources puts into the head.
struct hmm_head_desc {
  std::string name = "hmm_main";
  std::int32_t res_type_ex = 1;  // model form + 1
  std::int32_t data_size = 0;
  std::int32_t reserved_size = 0;
  hmm_head_values values;
};

// The binary head record (its head length, 1024 bytes) of an HMM-set resource file.
std::vector<unsigned char> make_hmm_res_head(const hmm_head_desc& desc);
// A whole resource file: the head (reserved_size = head + body + 4), then body.
std::vector<unsigned char> make_hmm_res_file(hmm_head_desc desc, const std::vector<unsigned char>& body);

}  // namespace sres
