#pragma once
// The feature sub-module "feature_extract": in its first run it binds the user model, fetches
// its resources from the configured resource package and fills the context every calculator
// sees; each run and the final run compute the features of the recognition tree level by level
// (syllables, words, sentences, then the whole utterance at the root) and store them on the
// nodes as feature lists ("score_eftr", "rej_eftr", "sent_score_eftr"). The lists it makes stay
// valid until fini; so do the feature maps it shares with the user model.
#include <set>
#include <string>
#include <vector>

#include "engine/data/inner/user_model.h"
#include "engine/features/featextract/generator.h"
#include "engine/features/featextract/sub_module_base.h"
#include "engine/data/score_list.h"

namespace sres {
class SRes_Resource;
}

namespace featextract {

class feature_extract : public sub_module_base {
 public:
  feature_extract();
  ~feature_extract() override;

  int init() override;                 // 3
  int fini() override;                 // 4
  int reset() override;                // 5
  int clear() override;                // 6
  int run(int pass) override;          // 8
  int first_run(int pass) override;    // 9
  int final_run(int pass) override;    // 10
  int bind_user_model() override { return get_user_model(); }  // 12
  virtual int get_user_model();        // 12 (the bound user model, 0x80000000 without one)
  virtual void load_switches();        // 13
  virtual int load_res();              // 14

  // One feature pass: false for a run, true for the final run.
  int tree_sc_eftr_calc(bool final_pass);
  int create_ppr_res();

  eftr::generator& generator() { return generator_; }
  eftr::generator_context& context() { return context_; }
  usm::user_model_t* user_model() const { return user_model_; }
  const std::string& pca_content() const { return pca_content_; }
  std::size_t list_count() const { return list_registry_.size(); }

 private:
  int compute_node(DOMElement* node, const char* level, const char* list_attr, const char* size_attr, int* write_rc);
  int root_pass();
  std::string factory_for(DOMElement* root) const;
  eftr::score_list* new_list();

  eftr::generator generator_;
  std::set<eftr::score_list*> list_registry_;
  std::vector<usm::score_map*> shared_maps_;
  std::string pca_content_;
  usm::user_model_t* user_model_ = nullptr;
  sres::svm_res_i* ppr_svm_ = nullptr;
  sres::SRes_Resource* ppr_svm_res_ = nullptr;  // the resource behind ppr_svm_, released at clear
  std::string ppr_svm_name_;
  eftr::generator_context context_;
  bool calc_syll_ = false, calc_word_ = false, calc_sent_ = false, output_by_sent_ = false;
};

// Appends to out the entries of all named in wanted ("|"-separated); calculators is the
// calculator list that produced all (for "single_phone_gppp", whose entries are one per phone).
// 0, or 0x80000000 "FAIL" for a wanted name that all lacks.
int get_eftr_from_all(eftr::score_list* out, const char* wanted, const char* calculators, const eftr::score_list& all);

}  // namespace featextract
