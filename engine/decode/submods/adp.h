#pragma once
// The speaker adaptation ("adp"): after a recognition sub-module of the same instance has written
// its result tree for the item, the correctly read speech of that tree is cut into labelled
// segments with their feature frames and handed to the adaptation engine (adapt::adaptation),
// which aligns them against the acoustic HMM set and estimates MLLR mean transforms. The
// transforms go into a matrix resource made for the item and registered in the item's user
// model (NODE_USER_MODEL) under user_model_name; then the shared record's user_model_updated is
// set, so the alignment and recognition passes that follow use the speaker's set. With
// tone_adapt the tone HMM set is adapted the same way from the pitch frames of NODE_NORM_PITCH
// and its transform joins the same resource.
//
// Strategies ([adp\attribute] select_strategy): "phone_segment" (one record per speech phone of
// the tree; the paper must hold at least 24 syllables and 5 distinct tones), "sent_segment" (one
// record per sentence whose mean phone gwpp exceeds selete_label_gete, the frames of all records
// above adapt_data_frame); any other value selects nothing.
//
// Settings: [res] package, hmm_res, hmm_dict (the HMM list for sets of forms other than 3 and 4);
// [sub_module\res] tone_hmm_res; flow_msg user_model_name; [adp\attribute] tone_adapt,
// selete_label_gete, select_strategy; [adp\strategy] adapt_data_frame, global, using_rec_module.
//
// Driven on the engine instance's worker thread. Frames are copied once per frame index and
// shared by every unit that contains them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/decode/adapt/adaptation.h"
#include "engine/decode/decinvoke/sub_module_base.h"

class paper_info_mgr_i;
template <class T>
class ring_reader;
namespace sres {
class dict_res_i;
class hmm_res_i;
class matrix_res_i;
}  // namespace sres

namespace decinvoke {

class adp : public sub_module_base {
 public:
  static constexpr int k_min_syllables = 24;
  static constexpr int k_min_tones = 5;
  static constexpr float k_occ_threshold = 700.0f;
  static constexpr float k_tone_occ_threshold = 100.0f;
  // A sentence of phones that carry no gwpp at all counts this mean.
  static constexpr float k_no_phone_mean = 10.0f;
  // Longest unit label and longest HMM-list name (the record fields hold one more byte).
  static constexpr std::size_t k_max_label = 63;
  static constexpr std::size_t k_max_model_name = 31;

  explicit adp(const char* name = "adp");
  ~adp() override;

  int init() override;
  int fini() override;
  int reset() override;
  int clear() override;
  int run(int) override { return 0; }
  int first_run(int pass) override;
  int final_run(int pass) override;
  int update_calc_size() override { return 0; }
  int update_worked_data() override { return 0; }
  // The recognition tree to read: the first tree of using_rec_module's names that has a sentence,
  // else the first name's tree (null when none is registered).
  virtual paper_info_mgr_i* select_rec_tree();  // 16

  // 0; 28695 for fewer than 24 "syll" nodes or fewer than 5 distinct phone tones; FAIL without a
  // paper.
  static int check_paper(paper_info_mgr_i* paper);
  int load_res();

  // Read access (tests).
  const std::vector<adapt::adapt_data>& adapt_records() const { return records_; }
  const std::vector<adapt::adapt_unit>& units() const { return units_; }
  adapt::adaptation* engine() const { return adapt_inst_.get(); }
  sres::matrix_res_i* user_matrix() const { return user_matrix_; }
  const std::string& user_matrix_name() const { return matrix_name_; }
  paper_info_mgr_i* chosen_tree() const { return tree_; }
  std::size_t stored_frames() const { return mfcc_store_.size(); }

 private:
  struct alignas(16) mfcc_frame {
    float v[40];
  };
  struct alignas(16) pitch_frame {
    float v[4];
  };

  int select_phone_adapt_data();
  int select_sent_adapt_data();
  int select_tone_adapt_data();
  int collect_phone_units();
  int select_correct_sent();
  // One unit of the node's frames [beg_pos, end_pos) (at least one frame). label_attr names the
  // attribute whose text is the label; without one the label is the node's context name. 0, or 6
  // for a label or HMM-list name too long for its field.
  int get_adapt_source(DOMElement* node, const char* label_attr);
  int get_pitch_source(DOMElement* phone);
  std::string context_label(DOMElement* node);
  // The name the HMM list gives an ordinary phone label ("" when too long); a label the set does
  // not know is taken by its centre phone when the set holds that (a context-free set).
  int model_label(const std::string& label, std::string* out) const;
  const float* mfcc_copy(int frame);
  const float* pitch_copy(int frame);
  int spectral_adaptation();
  int tone_adaptation();
  void empty_lists();
  void release_matrix();

  bool tone_adapt_ = false, global_ = false;
  bool matrix_made_ = false;
  bool paper_checked_ = false;
  bool model_set_ = false;
  paper_info_mgr_i* tree_ = nullptr;
  ring_reader<float>* mfcc_reader_ = nullptr;
  std::map<int, std::unique_ptr<mfcc_frame>> mfcc_store_;
  std::map<int, std::unique_ptr<pitch_frame>> pitch_store_;
  std::vector<std::vector<adapt::adapt_unit>> sentences_;
  std::vector<adapt::adapt_unit> units_;
  std::vector<adapt::adapt_data> records_;
  std::size_t sentences_taken_ = 0;
  ring_reader<float>* pitch_reader_ = nullptr;
  sres::hmm_res_i* tone_hmm_ = nullptr;
  std::string user_model_name_ = "NODE_USER_MODEL";
  std::int32_t adapt_data_frame_ = 0;
  std::string package_;
  sres::hmm_res_i* hmm_ = nullptr;
  sres::dict_res_i* hmm_list_ = nullptr;
  sres::matrix_res_i* user_matrix_ = nullptr;
  std::string matrix_name_;
  std::unique_ptr<adapt::adaptation> adapt_inst_;
};

// Installs the makers of the sub-modules over the adaptation engine (once per library).
void install_adapt_submods();

}  // namespace decinvoke
