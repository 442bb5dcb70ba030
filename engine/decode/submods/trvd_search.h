#pragma once
// The book search ("search"): which text of a book the student read aloud. It runs after the
// Trellis recognition on the same record: the recognised words of the recognition tree's "word"
// level ("<s>" and "</s>" left out) query the package's text index; each of the (at most three)
// candidate texts is aligned with the words, and the best one scoring above 0.2 becomes the
// record's book text (kept_text, with kept_flag set), which the segmenting alignment reads. The
// tree's root gets "is_search_paper" and "book_text".
//
// Resources (all in the package of sub_module\res\package, named by [search\res]): the stem
// dictionary, the stop-word dictionary and the text index; found, never owned or released.
//
// Driven on the engine instance's worker thread.
#include <string>
#include <vector>

#include "engine/decode/decinvoke/sub_module_base.h"

class paper_info_mgr_i;
namespace sres {
class dict_res_i;
class index_res_i;
}  // namespace sres

namespace decinvoke {

class trvd_search : public sub_module_base {
 public:
  // Fewer words than this do not query the index.
  static constexpr std::size_t k_min_words = 16;
  // A candidate is taken only when its score is strictly above this.
  static constexpr float k_take_above = 0.2f;

  explicit trvd_search(const char* name);
  ~trvd_search() override;

  int init() override;
  int fini() override;
  int reset() override { return 0; }
  int clear() override { return 0; }
  int first_run(int pass) override;
  int run(int) override { return 0; }
  int final_run(int pass) override;
  int update_calc_size() override { return 0; }

  int load_res();

  // The score of a candidate text against the recognised words: 0.4 Q_ins + 0.6 Q of their word
  // alignment (the candidate the reference, split at comma, space and tab).
  static float candidate_score(const std::string& candidate, const std::vector<std::string>& words);
  // The recognised words of a tree (level "word", "<s>" and "</s>" left out), in order.
  static std::vector<std::string> recognised_words(paper_info_mgr_i* tree);

  // Read access for tests: the last item's candidates and scores.
  const std::vector<std::string>& candidates() const { return candidates_; }
  const std::vector<float>& scores() const { return scores_; }

 private:
  std::string package_, styma_name_, stop_name_, index_name_;
  sres::dict_res_i* styma_ = nullptr;
  sres::dict_res_i* stop_ = nullptr;
  sres::index_res_i* index_ = nullptr;
  paper_info_mgr_i* tree_ = nullptr;
  std::vector<std::string> candidates_;
  std::vector<float> scores_;
};

// Installs the maker of the book search ("search") into the factory's row (once per library).
void install_search_submod();

}  // namespace decinvoke
