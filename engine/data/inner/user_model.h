#pragma once
// The user-model record of a speaker: the record an instance keeps in the default data slot of
// its "NODE_USER_MODEL" node. Three adaptation entries (a name, the name of the matrix set
// resource holding the speaker's transforms, and that resource), three shared-feature entries
// (a name and a map from feature name to score), the noise rate, the pitch bias and 13 cepstral
// means. An entry is free while its name is empty. The record does not own the resources and
// maps it refers to.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace sres {
class matrix_res_i;
}

namespace usm {

constexpr int k_adapt_entries = 3;
constexpr int k_shared_entries = 3;
constexpr std::size_t k_entry_name = 64;      // text field of an entry's name
constexpr std::size_t k_entry_res_name = 128; // text field of a resource name
constexpr int k_cmn_means = 13;

using score_map = std::map<std::string, float>;

struct adapt_entry {
  char name[k_entry_name] = {};
  char res_name[k_entry_res_name] = {};
  sres::matrix_res_i* matrix = nullptr;
};

struct shared_entry {
  char name[k_entry_name] = {};
  score_map* scores = nullptr;
};

struct user_model_t {
  adapt_entry adapt[k_adapt_entries];
  shared_entry shared[k_shared_entries];
  float noise_rate = -1.0f;
  float pitch_bias = 0.0f;
  float cmn_means[k_cmn_means] = {};

  // The entry of that name, or null.
  adapt_entry* find_adapt(const char* name);
  shared_entry* find_shared(const char* name);
  // The entry of that name, else the first free one (which takes the name); null when the name
  // is empty or too long for the field, or no entry is free.
  adapt_entry* adapt_slot(const char* name);
  shared_entry* shared_slot(const char* name);
  // Binds a resource (with its resource name) or a score map under name: 0, or -1 when no entry
  // can take the name or the resource name does not fit its field (nothing written).
  int set_adapt(const char* name, const char* res_name, sres::matrix_res_i* matrix);
  int set_shared(const char* name, score_map* scores);
};

}  // namespace usm
