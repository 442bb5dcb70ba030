#pragma once
// The rejection scores ("rej"): the evidence later checks use to reject recordings that are not
// speech of the expected kind. Every feature frame of the item is scored against a small garbage
// set taken in silence context from its own HMM set: the reference model "y" and the
// alternatives the rejection error list gives for "y", each on its first state only. One list of
// floats a frame (reference first, then the alternatives in the list's order) is appended to the
// shared record's rej_lists, in frame order; no decision is taken here.
//
// Settings: [res] package; [sub_module\res] hmm_res_rej, hmm_dict_rej (sets of model forms other
// than 3 only), error_list_rej. Missing settings answer 52, resources that cannot be had 1281
// (also a set without the model "y" or a list without its entry).
//
// Driven on the engine instance's worker thread; the frame reader ("for_vc") and the resources
// are bound at first_run, the frame cursor counts the item's scored frames.
#include <string>
#include <vector>

#include "engine/decode/decinvoke/sub_module_base.h"

template <class T>
class ring_reader;
namespace sres {
class hmm_res_i;
class dict_res_i;
class err_list_res_i;
struct err_list_item;
struct hmm_def;
struct hmm_state;
}  // namespace sres

namespace decinvoke {

class rej : public sub_module_base {
 public:
  explicit rej(const char* name = "rej");
  ~rej() override;

  int init() override;
  int fini() override;
  int reset() override { return 0; }
  // Frame cursor 0 and the reader forgotten; the package stays for the next item.
  int clear() override;
  // The reader "for_vc" of the item's MFCC buffer, then the resources.
  int first_run(int pass) override;
  // Score every frame that has arrived since the cursor (final_run: the last ones, so that every
  // frame of the item has its list): 0.
  int run(int pass) override;
  int final_run(int pass) override;

  int load_res();
  // The log-added mixture score of a state for the frame's streams (static, first and second
  // differences): dimension 1 scores one value per stream; any other dimension the 40 values of
  // streams[0] (16-byte aligned, padded with zeros). A state without components: -1e10.
  static float state_score(const sres::hmm_state* state, const float* const streams[3], int dimension);

  int frame_cursor() const { return cursor_; }
  const sres::hmm_def* reference() const { return reference_; }

 private:
  // Scores the frames from the cursor to the last one held.
  void score_frames();

  std::string package_;
  std::string names_[3];  // hmm_res_rej, hmm_dict_rej, error_list_rej (kept from init)
  ring_reader<float>* reader_ = nullptr;
  int cursor_ = 0;
  sres::hmm_res_i* hmm_ = nullptr;
  sres::dict_res_i* dict_ = nullptr;
  sres::err_list_res_i* garbage_ = nullptr;
  const sres::hmm_def* reference_ = nullptr;
  const sres::err_list_item* entry_ = nullptr;
  std::vector<const sres::hmm_def*> alternatives_;  // the entry's models in silence context (null: none)
};

}  // namespace decinvoke
