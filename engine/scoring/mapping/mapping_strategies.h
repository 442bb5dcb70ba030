#pragma once
// Score mapping strategies: each turns the named features of one answer into a score through one
// model resource of a resource package. The controller makes a fresh strategy of the requested
// type on every map call:
//   0 linear (cost weights), 1 cdf_match (cost weights with ranges and a CDF table),
//   2 split_linear (grade sections), 3 svm regions (five cost-weight sets),
//   4 cart (rules with linear leaves), 5 smor (support-vector regression).
// No operation reports an error: every failure yields a score (missing items read as 0). A
// non-finite result becomes 0 with a log line.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scoring/mapping/feature_vector.h"

namespace sres {
class SRes_Pack;
class SRes_Pack_Mngr;
class cart_res_i;
class svm_res_i;
class split_linear_res_i;
struct split_linear_section;
}  // namespace sres

namespace map_stg {

// Item names are composed in a 256-byte buffer; names are 512 bytes or longer are refused.
inline constexpr std::size_t k_name_limit = 512;

// The standard normal distribution from the fixed 31 x 10 table.
double normal_cdf(double z);

class mapping_score_base {
 public:
  virtual ~mapping_score_base() = default;
  virtual void set_feature_resource(sres::SRes_Pack* package, const char* resource_name) = 0;
  void set_features(const feature_vector& f) { features_ = f; }
  void set_offset(float v) { offset_ = v; }
  virtual float process() = 0;
  // The common linear evaluation over the current weights.
  float weighted_sum();

 protected:
  struct cdf_table {
    std::map<std::string, std::pair<float, float>> ranges;  // name -> (upper, lower)
    std::vector<std::pair<float, float>> cdf_points;        // (machine, human)
  };
  std::unique_ptr<feature_vector> weights_;
  std::unique_ptr<cdf_table> table_;  // cdf_match only
  feature_vector features_;
  float score_ = 0;
  float offset_ = 0;
  bool cdf_mode_ = false;
};

class mapping_score_linear : public mapping_score_base {
 public:
  void set_feature_resource(sres::SRes_Pack* package, const char* resource_name) override;
  float process() override;
};

class mapping_score_cdf_match : public mapping_score_base {
 public:
  mapping_score_cdf_match() { cdf_mode_ = true; }
  void set_feature_resource(sres::SRes_Pack* package, const char* resource_name) override;
  float process() override;
};

class mapping_score_split_linear : public mapping_score_base {
 public:
  void set_feature_resource(sres::SRes_Pack* package, const char* resource_name) override;
  float process() override;

 private:
  float weighted_sum_with(const sres::split_linear_section& sub);
  std::vector<const sres::split_linear_section*> subs_;
  std::vector<std::unique_ptr<feature_vector>> sets_;
  double exponent_ = 0;
};

class mapping_score_svm : public mapping_score_base {
 public:
  void set_feature_resource(sres::SRes_Pack* package, const char* resource_names) override;
  float process() override;

 private:
  feature_vector sets_[5];
  float threshold_a_ = 0, threshold_b_ = 0;
};

class mapping_score_cart : public mapping_score_base {
 public:
  void set_feature_resource(sres::SRes_Pack* package, const char* resource_name) override;
  float process() override;

 private:
  sres::cart_res_i* cart_ = nullptr;
};

class mapping_score_smor : public mapping_score_base {
 public:
  void set_feature_resource(sres::SRes_Pack* package, const char* resource_name) override;
  float process() override;

 private:
  sres::svm_res_i* model_ = nullptr;
  std::vector<float> normalised_;
  bool all_zero_ = true;
};

// The resource package manager the score computation uses: the one the module ring publishes as
// "SRes_Pack_Mngr" (looked up once and kept), or the one a test set.
sres::SRes_Pack_Mngr* pack_mngr();
// The package of that name, or null.
sres::SRes_Pack* find_package(const char* name);

// Makes the strategy of a type code (0-5); null for any other.
std::unique_ptr<mapping_score_base> make_strategy(int type);

class mapping_stra_ctrl {
 public:
  // The package manager in use; by default the one the module ring publishes as "SRes_Pack_Mngr",
  // looked up once and kept.
  static void set_pack_mngr_for_tests(sres::SRes_Pack_Mngr* m);

  float map(int type, const char* package_name, const char* resource_name, const feature_vector& features,
            float offset);
  bool create_strategy(int type);
  void set_feature_resource(sres::SRes_Pack* package, const char* resource_name);
  void set_features(const feature_vector& f) {
    if (stg_) stg_->set_features(f);
  }
  void set_offset(float v) {
    if (stg_) stg_->set_offset(v);
  }

 private:
  std::unique_ptr<mapping_score_base> stg_;
};

}  // namespace map_stg
