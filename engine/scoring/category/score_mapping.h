#pragma once
// The score-mapping sub-module ("score_mapping") of the score-computation chain: it owns one
// score category per name of "score_mapping\score_category" (a name listed twice is one object,
// one entry), lets every category compute at the end of an item (ready on all, calc on all when
// every ready succeeded), and gathers the scores the categories left on the recognised paper's
// root into the 60-byte score record "score_struct", stored on that root and on the item's
// NODE_RESULT together with the text "score_arr_str". Before that, for trees of several items, it
// marks the item (or its parent) with the final piecewise and scatter requests, loading a
// per-paper piecewise resource from the paper's text when the paper carries one.
//
// final_run needs the evaluation parameter "region" (text) on the tree root: without it the item
// answers 35 and nothing is written. With "ielts" the total is the mean of fc, gra, lr and pron.
#include <memory>
#include <string>

#include "engine/scoring/category/score_category.h"
#include "engine/scoring/scorecalc/sub_module_base.h"

namespace scorecalc {

class score_mapping : public sub_module_base {
 public:
  score_mapping() : sub_module_base("score_mapping") {}
  ~score_mapping() override;

  int init() override;
  int fini() override;
  int reset() override;
  int clear() override;
  int first_run(int pass) override;
  int final_run(int pass) override;
  int update_worked_data() override;
  virtual int clear_categories();
  virtual int set_final_adjust_attrs();

  int create_sc_proc();
  // The resource a final mapping step uses for the current item: the paper's own table (node
  // named paper_name, loaded into a new resource of the default's kind) or the default.
  int load_set_res(std::string* resolved, const std::string& default_name, const std::string& paper_name,
                   bool* created);

  const category_list& categories() const { return categories_; }
  const std::string& pw_res_name() const { return pw_res_name_; }
  bool pw_res_loaded() const { return pw_res_loaded_; }

 private:
  void release_loaded(bool* loaded, std::string* name);
  category_list categories_;
  std::vector<std::unique_ptr<score_category_i>> owned_;  // each category once
  bool pw_res_loaded_ = false;
  bool scatter_res_loaded_ = false;
  std::string pw_res_name_;
  std::string scatter_res_name_;
};

}  // namespace scorecalc
