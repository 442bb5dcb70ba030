#pragma once
// The score sum ("score_sum"): gives a parent item (a passage of sentences) the average of its
// flagged children's total scores, read from each child's rec paper (a child without one counts
// 0). With do_score_pw the average is remapped through a piecewise table (the standard paper's own
// element pw_ppr_res_name when it has text, else pw_res_default of the package) and the children
// that have a rec paper are rescaled by the same ratio, clamped to [0, 5]; the parent's average is
// then that of the rescaled children. The parent's rec paper root gets "score_struct" (the total
// first) and "total_score".
//
// first_run makes the parent's result node, rec paper node, paper tree and root when missing;
// what it made (the paper tree, a paper's own table) is released by reset and fini only.
#include <string>

#include "engine/scoring/scorecalc/sub_module_base.h"

class paper_info_mgr_i;
namespace sres {
class pw_res_i;
}

namespace scorecalc {

class score_sum : public sub_module_base {
 public:
  score_sum() : sub_module_base("score_sum") {}
  ~score_sum() override;

  int init() override;
  int fini() override;
  int reset() override;
  int clear() override;
  int ready() override;
  int run(int) override { return 0; }
  int first_run(int pass) override;
  int final_run(int pass) override;

  sres::pw_res_i* pw_res() const { return pw_res_; }
  bool owns_pw_res() const { return owns_pw_res_; }

 private:
  int prepare_pw_res();

  bool do_score_pw_ = false;
  std::string pw_res_default_, pw_ppr_res_name_;
  sres::pw_res_i* pw_res_ = nullptr;
  std::string owned_res_name_;
  bool owns_pw_res_ = false;
  DOMElement* cur_item_ = nullptr;
  std::string rec_paper_name_;
  DOMElement* rec_paper_node_ = nullptr;
  paper_info_mgr_i* rec_paper_ = nullptr;
  bool owns_rec_paper_ = false;
};

}  // namespace scorecalc
