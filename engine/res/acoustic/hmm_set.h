#pragma once
// The HMM-set image: one 16-byte aligned block holding the set header, the HMM pointer array and
// the records (HMMs with their transition matrices, states, mixtures and vectors). Records are
// natural 64-bit structs whose first word is their size (sizeof); records start on 8-byte
// boundaries and every mean and inverse-variance vector on a 16-byte boundary, zero-padded to the
// packed vector size. Log probabilities are natural logarithms; -1e10 stands for log zero.
//
// The file form (binary resources of forms 0 and 2) is the same sequence without alignment and
// with 4-byte pointer slots: a 200-byte header, 89-byte HMM records, 48-byte state records and
// mixture records whose size word is 48 plus the padding that puts the mean on a 16-byte boundary
// of the file image, followed by 24-byte pair rows. Offsets of those records are below.
#include <cstddef>
#include <cstdint>

namespace sres {

struct hmm_def;
struct hmm_state;
struct hmm_mix;

constexpr float k_log_zero = -1e10f;
constexpr int k_hmm_name_bytes = 64;   // 63 characters and the terminator
constexpr int k_pair_name_bytes = 16;
constexpr int k_set_name_bytes = 128;
constexpr int k_phone_name_bytes = 26;  // rows of the decoder model's phone names
constexpr int k_min_states = 2;         // entry and exit: an HMM without emitting states
constexpr int k_max_states = 8;         // entry, exit and at most six emitting states
constexpr int k_state_table_size = 10000;
constexpr std::size_t k_max_image_bytes = 0x3000000;  // 48 MiB, the memory form of a file image

// A pair-table row: the HMM id of a word (a phone-name string), the word and its HMM.
struct hmm_dict_pair {
  std::int32_t id;
  char name[k_pair_name_bytes];
  hmm_def* hmm;
};

struct hmm_set_head {
  std::uint32_t size;             // sizeof(hmm_set_head)
  char name[k_set_name_bytes];    // the model file path
  std::uint32_t kept_a[2];
  std::uint32_t hmm_count;
  hmm_def** hmms;                 // the pointer array, directly after the header
  std::uint32_t kept_b;
  std::uint32_t vec_size;
  std::uint32_t kept_c[5];
  const std::int32_t* tri_map;    // AC forms: the decoder model's triphone table
  char (*phone_names)[k_phone_name_bytes];  // AC forms: own copy of the phone names
  std::uint32_t phone_count;      // AC forms
  void* reg_tree;                 // root of the regression-class tree
  hmm_dict_pair* pairs;           // separate array, sorted by id
  std::uint32_t pair_count;
};

struct hmm_def {
  std::uint32_t size;             // sizeof(hmm_def)
  char name[k_hmm_name_bytes];
  std::int32_t id;
  std::uint32_t state_count;      // N, entry and exit states included
  hmm_state** states;             // N - 2 emitting states
  std::int32_t kept;
  std::uint8_t flag;              // working flag, 0 after loading
  float* transp;                  // N x N, row-major
};

struct hmm_state {
  std::uint32_t size;             // sizeof(hmm_state)
  std::uint32_t mix_count;
  std::int32_t id;
  hmm_mix** mixes;
  std::int32_t kept_a;
  std::int32_t kept_b;
  float self_loop;                // log probability of staying
  float forward;                  // log probability of moving to the next state
  float occupancy;                // working words (speaker adaptation)
  std::int32_t occupancy_n;
  std::uint32_t unused[2];
};

struct hmm_mix {
  std::uint32_t size;             // sizeof(hmm_mix)
  float term;                     // log weight (text forms) or the combined constant (AC form)
  float gconst;
  float* mean;
  float* ivar;                    // inverse variances
  void* cluster;                  // working words of the regression-class tree
  void* stats;
  std::int32_t reg_class;
  float qconst;                   // AC form: the decoder's quantised Gaussian constant
  std::uint8_t flag;
  std::uint8_t unused[11];
};

static_assert(sizeof(hmm_set_head) % 8 == 0 && sizeof(hmm_def) % 8 == 0 && sizeof(hmm_state) % 8 == 0 &&
              sizeof(hmm_mix) % 8 == 0);

// ---- file form ------------------------------------------------------------------------------

namespace hmm_file {
constexpr std::uint32_t head_size = 200, hmm_size = 89, state_size = 48, mix_size = 48, pair_size = 24, slot = 4;
constexpr std::uint32_t max_mix_pad = 15;
// Header.
constexpr std::size_t h_name = 4, h_kept_a = 132, h_hmm_count = 140, h_hmms = 144, h_kept_b = 148,
                      h_vec_size = 152, h_kept_c = 156, h_tri_map = 176, h_phone_names = 180,
                      h_phone_count = 184, h_reg_tree = 188, h_pairs = 192, h_pair_count = 196;
// HMM record.
constexpr std::size_t m_name = 4, m_id = 68, m_state_count = 72, m_states = 76, m_kept = 80, m_flag = 84,
                      m_transp = 85;
// State record.
constexpr std::size_t s_mix_count = 4, s_id = 8, s_mixes = 12, s_kept_a = 16, s_kept_b = 20, s_self = 24,
                      s_forward = 28, s_occupancy = 32, s_occupancy_n = 36;
// Mixture record.
constexpr std::size_t x_term = 4, x_gconst = 8, x_mean = 12, x_ivar = 16, x_cluster = 20, x_stats = 24,
                      x_reg_class = 28, x_qconst = 32, x_flag = 36;
// Pair row.
constexpr std::size_t p_id = 0, p_name = 4, p_hmm = 20;
}  // namespace hmm_file

// Frees an image and the arrays its header owns (pair table, phone-name copy).
void free_hmm_image(hmm_set_head* set);

// Binary search by name (byte-wise) in the sorted HMM pointer array; null when the set is null,
// empty or has no such name.
hmm_def* FindHMMInSet(const hmm_set_head* set, const char* name);

}  // namespace sres
