/*
 * Keeps a model's figures in two places: single values at fixed byte offsets in the head record,
 * and names, ranges and per-class arrays in members. svm_res_i is the read side offered to
 * callers, and svm_res adds loading, saving and item handling on top of sr_res_if. Getters such as
 * get_dim_count read the record at each call, while get_max or get_probA hand out the members
 * themselves, so both places must be filled before the figures agree. What those member getters
 * return points into the resource and ends with it.
 */
#pragma once
// A support-vector-machine model: properties in the type head (dimension, counts, threshold and
// six kernel parameters), per-dimension feature names and value ranges, per-class figures and the
// support vectors (a coefficient and dim_count values each).
//
// Text form: head keys, then a model text of "key = values" lines and support-vector lines
// ("coef 1:v1 2:v2 ..."). Binary form: the head, the fixed blocks (names, max, min, the six-entry
// arrays, nr_class), then complemented item records (u32 length, coefficient, values, name).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/res/res_object.h"

namespace sres {

namespace svm_off {
// Byte offsets from head_.record(). The spacing leaves 4 bytes for each count, 8 for the threshold
// and 64 for each text: 404 + 4 = 408, 408 + 8 = 416, 416 + 64 = 480, 480 + 64 = 544. A changed
// offset makes the getters read other bytes of existing heads.
constexpr std::size_t dim_count = 396, train_sample_amount = 400, support_vector = 404, threshold = 408,
                      type_text_1 = 416, type_text_2 = 480, parameter_list = 544;
}  // namespace svm_off

struct svm_res_head_t {
  static constexpr std::size_t bin_size = k_head_svm;
  static constexpr std::size_t data_size_offset = head_off::data_size;
};
using svm_res_head = svm_res_head_t;

// The zero-filled name stays terminated for up to 31 characters. Because values owns heap memory,
// an object of this type must be constructed and deleted as svm_vector, not copied or released as
// raw bytes.
struct svm_vector {
  char name[32] = {};
  double coef = 0;
  std::vector<float> values;
};

class svm_res_i : public res_if {
 public:
  virtual int load_from_text_content(const char* text) = 0;
  virtual double get_parameter(int i) = 0;
  virtual int get_dim_count() = 0;
  virtual int get_train_sample_amount() = 0;
  virtual int get_support_vector() = 0;
  virtual double get_threshold() = 0;
  virtual const std::vector<std::string>& get_ftrname() = 0;
  virtual const std::vector<double>& get_max() = 0;
  virtual const std::vector<double>& get_min() = 0;
  virtual int get_nr_class() = 0;
  virtual const std::int32_t* get_nr_support_vector() = 0;
  virtual const double* get_probA() = 0;
  virtual const double* get_probB() = 0;
  virtual const double* get_multic_threshold() = 0;
};

class svm_res : public sr_res_if<svm_res_i, svm_res_head> {
 public:
  svm_res() = default;
  // The override has to run here: once a base destructor is running, a virtual call no longer
  // reaches this class and its members are gone.
  ~svm_res() override { svm_res::ClearItems(); }

  // Gives the address inside the head record, not a copy, so writing through it changes the head
  // itself.
  void* head_text_2() override { return head_.record() + svm_off::type_text_2; }
  void* head_text_1() override { return head_.record() + svm_off::type_text_1; }

  int load_from_text_content(const char* text) override;
  double get_parameter(int i) override;
  int get_dim_count() override { return get_i32(svm_off::dim_count); }
  int get_train_sample_amount() override { return get_i32(svm_off::train_sample_amount); }
  int get_support_vector() override { return get_i32(svm_off::support_vector); }
  double get_threshold() override;
  const std::vector<std::string>& get_ftrname() override { return ftrname_; }
  const std::vector<double>& get_max() override { return max_; }
  const std::vector<double>& get_min() override { return min_; }
  int get_nr_class() override { return nr_class_; }
  const std::int32_t* get_nr_support_vector() override { return nr_support_vector_; }
  const double* get_probA() override { return prob_a_; }
  const double* get_probB() override { return prob_b_; }
  const double* get_multic_threshold() override { return multic_threshold_; }

  int item_size() const override { return 56; }
  // Repeated here because the overload by key would otherwise hide the base's overload by index.
  void* GetOneItemImp(int index) override { return sr_res_t::GetOneItemImp(index); }
  void* GetOneItemImp(const char* key) override;
  int LoadFromTextFile(const char* path, bool read_head) override;
  int LoadExternPropertyFromTextFile(std::FILE* f) override;
  int SaveExternPropertyToTextFile(std::FILE* f) override;
  int LoadOneItemFromText(void** item, const char* text) override;
  int ConvertOneItemToText(const void* item, char* text, std::size_t cap) override;
  using sr_res_t::SaveToText;
  // The using line above keeps the base's other SaveToText overloads callable beside this one.
  int SaveToText(char* buffer, int* size, int) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int ClearItems() override;
  int FreeItems() override;

  void set_parameter(int i, double v);

 private:
  std::int32_t get_i32(std::size_t off) const;
  void set_i32(std::size_t off, std::int32_t v);
  void set_threshold(double v);
  int take_key_line(const std::string& line, const std::string& key, const std::string& value, bool accept_params);
  void reset_model();

  std::vector<std::string> ftrname_;
  std::vector<double> max_;
  std::vector<double> min_;
  std::int32_t nr_class_ = 0;
  // This array and the three after it hold six entries whatever nr_class_ says. Their getters
  // return bare pointers without a length, so a caller must keep its index within 0 to 5.
  std::int32_t nr_support_vector_[6] = {};
  double prob_a_[6] = {};
  double prob_b_[6] = {};
  double multic_threshold_[6] = {};
  std::int32_t running_ = 0;
};

}  // namespace sres
