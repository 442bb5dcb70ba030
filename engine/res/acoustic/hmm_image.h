#pragma once
// Building and rearranging HMM-set images (see hmm_set.h): placement in one block, conversion of
// the file form, relocation after a block copy, skeleton copies, merging and sorting. An image is
// a zeroed block from alloc_block; its header's pair table and phone-name copy are separate
// malloc'd arrays owned with it (free_hmm_image).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/res/acoustic/hmm_set.h"

namespace sres::hmm_image {

// A zeroed block of at least n bytes on a 16-byte boundary (std::free), or null.
void* alloc_block(std::size_t n);
// The same, its bytes left as they come: for data that is written whole (a blob read from a
// file).
void* alloc_raw_block(std::size_t n);

// Places records one after another in a block; with no block it only counts. take returns null
// while counting.
class placer {
 public:
  explicit placer(unsigned char* base = nullptr) : base_(base) {}
  void* take(std::size_t bytes, std::size_t align) {
    used_ = (used_ + align - 1) / align * align;
    void* p = base_ ? base_ + used_ : nullptr;
    used_ += bytes;
    return p;
  }
  template <class T>
  T* record() {
    return static_cast<T*>(take(sizeof(T), 8));
  }
  template <class T>
  T** pointers(std::size_t n) {
    return static_cast<T**>(take(n * sizeof(T*), 8));
  }
  float* floats(std::size_t n, std::size_t align) { return static_cast<float*>(take(n * sizeof(float), align)); }
  bool writing() const { return base_ != nullptr; }
  std::size_t used() const { return used_; }

 private:
  unsigned char* base_;
  std::size_t used_ = 0;
};

// The file form (forms 0 and 2) of `size` bytes, vectors of `packed` floats, as a memory image.
// 0, or 1290 with a log line when a size word, a count or a vector leaves the bytes, a state
// count is outside 2-8 or the image would not fit in 48 MiB.
int convert_file_image(const unsigned char* data, std::size_t size, int packed, hmm_set_head** out,
                       std::int32_t* used, std::uint32_t* states);

// Fills a pair table (rows of the file form) for set: names resolved by FindHMMInSet.
int read_pairs(const unsigned char* data, std::size_t size, std::uint32_t count, hmm_set_head* set);

// Moves pointers of an image after a block copy. `move` maps an old pointer to the new one
// (pointers it does not know stay). The header's HMM array becomes the array right behind the
// header and its entries are moved; then every HMM's state array, states and matrix; with
// states, every distinct state's mixture array, mixtures and vectors, and their working words
// are cleared. A pair table is replaced by a new array whose HMMs are moved.
using mover = std::function<void*(void*)>;
void relocate(hmm_set_head* set, bool with_states, const mover& move);

// Rebuilds every pointer of a sequential image (forms 0 and 1) by walking its records, numbering
// states 0, 1, 2, ...; the pair table is replaced by a new array following the HMMs.
void relocate_sequential(hmm_set_head* set, int packed);

// Bytes and build of a skeleton: header, HMM records and state records copied, mixtures shared.
// shared_states: states and transition matrices stored once (form 2); otherwise every HMM gets
// its own matrix copy and state records.
std::size_t skeleton_size(const hmm_set_head* set, bool shared_states);
hmm_set_head* copy_skeleton(const hmm_set_head* set, bool shared_states);

// A new image with the HMMs of a followed by those of b (both left as they are), or null.
hmm_set_head* merge(const hmm_set_head* a, std::int32_t a_size, const hmm_set_head* b, std::int32_t b_size,
                    std::int32_t* size);

// A copy of an image's pair table (null for none).
hmm_dict_pair* copy_pairs(const hmm_set_head* set);

// Every distinct emitting state of the set, in HMM order.
std::vector<hmm_state*> distinct_states(const hmm_set_head* set);

// Quicksort of the HMM table by name (byte-wise): median of first, middle and last as pivot.
int partition(hmm_def** table, int lo, int hi);
void sort_range(hmm_def** table, int lo, int hi);

// Binary search of pairs sorted by id; -1 when not found.
int find_pair_by_id(std::int32_t id, std::uint32_t count, const hmm_dict_pair* pairs);
// Binary search of sorted 26-byte phone names; -1 when not found.
int find_phone_name(std::uint32_t count, const char (*names)[k_phone_name_bytes], const char* name);

}  // namespace sres::hmm_image
