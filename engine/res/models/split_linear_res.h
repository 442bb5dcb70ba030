#pragma once
// The split-linear score mapping: a global confidence weight, the dimension D and the group count
// G, then one grade section per grade with a score range, a case count, a variance and named
// terms (coefficient vectors and intercepts) that the score computation combines.
//
// Text data: the global key line and its three values, then sections. A section starts with a
// line "Grade...:"; block key lines ("Model_0_" + key + two closing characters) each carry the
// values of one block: "Score_Range" 2, "Case_Count" 1, "Var" 1, "Coeffients" G x (D x (D + 3) + 2)
// (G groups of D full terms "name first second c1..cD" and one intercept term "name first";
// only intercept names contain "ADD").
// Binary body: weight, D, G, then per section its name and four labelled blocks; the head's
// data_size is the section count. A body is at most 10,240 bytes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/res/res_object.h"

namespace sres {

constexpr std::size_t k_split_linear_body_limit = 10240;

struct split_linear_term {
  double first = 0;
  double second = 0;
  std::vector<double> coefs;  // D values; empty for an intercept term
  std::int32_t position = 0;
  bool intercept = false;
};

struct split_linear_section {
  char name[32] = {};
  std::vector<double> score_range;  // two values, or none
  std::int32_t case_count = 0;
  double var = 0;
  std::map<std::string, split_linear_term> terms;
};

// The per-line record the framework's line operations read and write.
struct split_linear_line {
  char name[36] = {};
  std::int32_t value = 0;
  std::int32_t count = 0;
  double values[9] = {};
  std::int32_t end = 0;
};
static_assert(std::is_trivially_destructible_v<split_linear_line>, "a line record is freed with std::free");

class split_linear_res_i : public res_if {
 public:
  virtual double get_confidence_weight() = 0;
  virtual int get_dimension() = 0;
  virtual const double* get_score_range() = 0;
  virtual int get_case_count() = 0;
  virtual double get_var() = 0;
  virtual double get_term_first(const char* name) = 0;
  virtual double get_term_second(const char* name) = 0;
  virtual const double* get_term_coefs(const char* name) = 0;
  virtual int get_group_count() = 0;
  virtual int select_grade(const char* text) = 0;
};

using split_linear_res_head = SRes_type_head_t;

class split_linear_res : public sr_res_if<split_linear_res_i, split_linear_res_head> {
 public:
  split_linear_res() = default;
  ~split_linear_res() override { split_linear_res::ClearItems(); }

  double get_confidence_weight() override { return weight_; }
  int get_dimension() override { return dim_; }
  const double* get_score_range() override;
  int get_case_count() override { return selected_ ? selected_->case_count : 0; }
  double get_var() override { return selected_ ? selected_->var : 0.0; }
  double get_term_first(const char* name) override;
  double get_term_second(const char* name) override;
  const double* get_term_coefs(const char* name) override;
  int get_group_count() override { return groups_; }
  int select_grade(const char* text) override;

  int item_size() const override { return 64; }
  void* GetOneItemImp(int index) override { return sr_res_t::GetOneItemImp(index); }
  void* GetOneItemImp(const char* key) override;
  int LoadFromTextFile(const char* path, bool read_head) override;
  int SaveToTextFile(const char* path, bool write_head) override;
  int SaveToMemory(void* buffer, int* size, bool write_head) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;
  int LoadOneItemFromText(void** item, const char* text) override;
  int ConvertOneItemToText(const void* item, char* text, std::size_t cap) override;
  int ClearItems() override;
  int FreeItems() override;

 private:
  const split_linear_term* term(const char* name) const;
  int parse_section(const std::vector<std::string>& lines, std::size_t* at, std::string* current,
                    split_linear_section** out);
  void reset_model();

  double weight_ = 0;
  std::int32_t dim_ = 0;
  std::int32_t groups_ = 0;
  split_linear_section* selected_ = nullptr;
  std::string global_key_;
};

}  // namespace sres
