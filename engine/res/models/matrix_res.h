#pragma once
// A set of linear feature transforms (speaker adaptation): block-diagonal square matrices over
// feature vectors of one size plus a bias vector each, a map from class names to transform
// numbers, three speaker settings (a float, a block of 13 floats, a float) and a set of ids.
//
// Forms: the text form ("<MEAN_TR>", "<MATRIX_NUM>", "<MAP>" lines, then the matrices), the
// compact memory form (also the binary file form; byte-exact, little-endian), an object image
// form (readable only by the same build in the same process) and an export in the text format
// of HTK adaptation transforms. Memory forms and binary files are limited to 10,485,760 bytes.
//
// Only the id set is guarded by a lock; everything else is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/res/res_object.h"
#include "platform/base/mutex.h"

namespace sres {

constexpr std::int32_t k_matrix_map_capacity = 20480;  // map entries, and the word at 392 of the head
constexpr std::size_t k_matrix_head_map_word = 392;
constexpr std::size_t k_matrix_type_text_1 = 400;
constexpr std::size_t k_matrix_type_text_2 = 464;
constexpr std::size_t k_matrix_name_width = 16;        // a class name has at most 15 characters
constexpr std::int32_t k_matrix_class_max = 7;         // transform numbers of one class
constexpr int k_matrix_max = 12;                       // transforms AddMatrix can hold
constexpr int k_matrix_first_room = 4;
constexpr std::size_t k_matrix_form_max = 10485760;    // 0xA00000
constexpr int k_matrix_set_values = 13;
constexpr std::int32_t k_matrix_default_vector = 39;
constexpr std::int32_t k_matrix_padded_row = 40;
constexpr std::int32_t k_matrix_block_max = 39;           // blocks of one transform (one per dimension at most)

// One diagonal block: n x n floats, row by row, 16-byte aligned.
struct matrix_block {
  std::int32_t n;
  float* data;
};

// One transform. size_hint = (block_count + vector size) x 4 + 24; number is its 1-based
// position in the set; block_size = vector size / block_count.
struct matrix_transform {
  std::int32_t size_hint;
  std::int32_t number;
  std::int32_t block_count;
  std::int32_t block_size;
  matrix_block* blocks;
  float* bias;
};

// A class of the map: a name of at most 15 characters and 0-based transform numbers.
struct matrix_map_entry {
  char name[k_matrix_name_width];
  std::int32_t n;
  std::int32_t values[k_matrix_class_max];
};
static_assert(sizeof(matrix_map_entry) == 48, "map entries are 48 bytes in the compact form");

struct matrix_res_head_t {
  static constexpr std::size_t bin_size = k_head_cart_matrix;  // 528
  static constexpr std::size_t data_size_offset = head_off::data_size;
};
using matrix_res_head = matrix_res_head_t;

class matrix_res_i : public sr::if_base {
 public:
  virtual void* head_text_2() = 0;                                                       // 1
  virtual void* head_text_1() = 0;                                                       // 2
  virtual int unused_3(void*) = 0;                                                       // 3
  virtual int unused_4(void*) = 0;                                                       // 4
  virtual res_item_list* item_list() = 0;                                                // 5
  virtual int unused_6(void*) = 0;                                                       // 6
  // Appends the transforms of the first class of that name, in class order; 0.
  virtual int get_transforms(const char* name, std::vector<matrix_transform*>* out) = 0;  // 7
  virtual int AddMatrix(const matrix_transform* matrix, const char* const* names, int count) = 0;  // 8
  virtual int CopyMatrix(matrix_res_i* source) = 0;                                      // 9
  virtual int initialise(std::int32_t vector_size) = 0;                                  // 10
  virtual int clear() = 0;                                                               // 11
  virtual int matrix_count() = 0;                                                        // 12
  virtual std::int64_t mem_size() = 0;                                                   // 13
  // size: the buffer's capacity in, the form's size out (521 when it does not fit).
  virtual int save_to_mem(void* buffer, int* size, int flag) = 0;                        // 14
  virtual int load_from_mem(const void* buffer, std::int64_t size) = 0;                  // 15
  virtual int hash_str(std::string* text) = 0;                                           // 16
  virtual int SaveToTextFile(const char* path) = 0;                                      // 17
  virtual int load_text(const char* path) = 0;                                           // 18
  virtual std::int64_t image_size() = 0;                                                 // 19
  virtual int save_image(void* buffer, int* size, int flag) = 0;                         // 20
  virtual int load_image(const void* buffer, std::int64_t size) = 0;                     // 21
  virtual unsigned char flags() = 0;                                                     // 22
  virtual float get_set_value_1() = 0;                                                   // 23
  virtual void set_set_value_1(float v) = 0;                                             // 24
  virtual float* get_set_values() = 0;                                                   // 25
  virtual void set_set_values(const float* values) = 0;                                  // 26
  virtual float get_set_value_2() = 0;                                                   // 27
  virtual void set_set_value_2(float v) = 0;                                             // 28
  virtual int add_id(std::int32_t id) = 0;                                               // 29
  virtual int remove_id(std::int32_t id) = 0;                                            // 30
  virtual int id_count() = 0;                                                            // 31
  virtual int save_to_htk_file(const char* path) = 0;                                    // 32
  virtual int to_padded() = 0;                                                           // 33
  virtual int from_padded() = 0;                                                         // 34
  // The provider side of the HMM-set update: the transforms of a class name appended to the list
  // (none for an unknown name), the number of transforms, and the update layout (every block of a
  // 39-dimensional set as 39 rows of 40 floats, row k holding column k and a 0) between
  // BeginUpdate and EndUpdate. 0, or 0x80000000 for a set that is not 39-dimensional.
  virtual int GetTransforms(const char* name, std::vector<matrix_transform*>* out) = 0;  // 35
  virtual int GetTransformCount() = 0;                                                   // 36
  virtual int BeginUpdate() = 0;                                                         // 37
  virtual int EndUpdate() = 0;                                                           // 38
};

class matrix_res : public sr_res<matrix_res_head>, public matrix_res_i {
 public:
  matrix_res();
  ~matrix_res() override;

  int query_if(const char* name, void** out, int = 0) override;

  // Framework operations.
  int load(sr_res_cfg* cfg) override;
  int unload() override;
  int LoadFromTextFile(const char* path, bool read_head) override;
  int SaveToTextFile(const char* path, bool write_head) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;  // LoadMatrixSet
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;
  int SaveToMemory(void* buffer, int* size, bool write_head) override;
  int LoadMatrixSet(const char* path);

  // The typed interface.
  void* head_text_2() override { return head_.record() + k_matrix_type_text_2; }
  void* head_text_1() override { return head_.record() + k_matrix_type_text_1; }
  int unused_3(void*) override { return 0; }
  int unused_4(void*) override { return 0; }
  res_item_list* item_list() override;
  int unused_6(void*) override { return 0; }
  int get_transforms(const char* name, std::vector<matrix_transform*>* out) override;
  int AddMatrix(const matrix_transform* matrix, const char* const* names, int count) override;
  int CopyMatrix(matrix_res_i* source) override;
  int initialise(std::int32_t vector_size) override;
  int clear() override;
  int matrix_count() override { return static_cast<int>(matrices_.size()); }
  std::int64_t mem_size() override;
  int save_to_mem(void* buffer, int* size, int flag) override;
  int load_from_mem(const void* buffer, std::int64_t size) override;
  int hash_str(std::string* text) override;
  int SaveToTextFile(const char* path) override { return SaveToTextFile(path, true); }
  int load_text(const char* path) override { return LoadFromTextFile(path, true); }
  std::int64_t image_size() override;
  int save_image(void* buffer, int* size, int flag) override;
  int load_image(const void* buffer, std::int64_t size) override;
  unsigned char flags() override { return flags_[0]; }
  float get_set_value_1() override { return set_value_1_; }
  void set_set_value_1(float v) override;
  float* get_set_values() override { return set_values_; }
  void set_set_values(const float* values) override;
  float get_set_value_2() override { return set_value_2_; }
  void set_set_value_2(float v) override;
  int add_id(std::int32_t id) override;
  int remove_id(std::int32_t id) override;
  int id_count() override;
  int save_to_htk_file(const char* path) override;
  int to_padded() override { return relayout(true, "to_padded"); }
  int from_padded() override { return relayout(false, "from_padded"); }
  int GetTransforms(const char* name, std::vector<matrix_transform*>* out) override { return get_transforms(name, out); }
  int GetTransformCount() override { return matrix_count(); }
  int BeginUpdate() override { return to_padded(); }
  int EndUpdate() override { return from_padded(); }

  std::int32_t vector_size() const { return vector_size_; }
  int map_count() const { return map_count_; }
  const matrix_map_entry& map_entry(int i) const { return map_[static_cast<std::size_t>(i)]; }
  const matrix_transform& matrix(int i) const { return matrices_[static_cast<std::size_t>(i)]; }
  bool has_data() const { return (flags_[0] & 1) != 0; }
  bool padded() const { return flags_[1] != 0; }

 private:
  struct reader;
  void free_matrices();
  void set_has_data(bool on);
  // Deep copy of a transform (bias of bias_len floats) appended to the set; false on no memory.
  bool append_copy(const matrix_transform& m, std::int32_t bias_len);
  std::int64_t form_size(bool image);
  int save_form(void* buffer, int* size, int flag, bool image, const char* who);
  int load_form(const void* buffer, std::int64_t size, bool image);
  int read_matrix_text(std::FILE* f, int number);
  // False (logged) when a block has more rows than a 39-dimensional set's padded layout holds.
  bool blocks_fit_padding();
  int relayout(bool pad, const char* who);

  std::FILE* work_file_ = nullptr;
  std::int32_t vector_size_ = k_matrix_default_vector;
  std::vector<matrix_transform> matrices_;
  std::vector<std::int32_t> bias_len_;  // floats of each transform's bias
  std::int32_t map_count_ = 0;
  std::vector<matrix_map_entry> map_;
  float set_value_1_ = -1.0f;
  float set_value_2_ = 0.0f;
  float set_values_[k_matrix_set_values] = {};
  std::set<std::int32_t> ids_ GUARDED_BY(ids_lock_);
  vek::Mutex ids_lock_;
  unsigned char flags_[2] = {0, 0};
};

}  // namespace sres
