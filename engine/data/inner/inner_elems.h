#pragma once
// The ten element wrappers. Names are set by the element filter; each name is also the path of
// the wrapper's node below the evaluation root (the user model and the parameters look below the
// tree root) and the `name` of its message.
#include <memory>
#include <string>
#include <vector>

#include "engine/data/params/param_set.h"
#include "engine/data/com_data_fmt/inner_data.pb.h"
#include "engine/data/inner/inner_elem.h"
#include "engine/data/inner/user_model.h"

namespace data_format {

// "NODE_ORI_WAV", "NODE_WORKED_WAV": the audio buffer of the node's default data slot.
class inner_elem_audio : public inner_elem_base<audio> {
 public:
  ~inner_elem_audio() override;
  int construct_pb() override;
  int parse_pb() override;

 private:
  void release() override;
  audio_buffer* audio_buf_ = nullptr;
};

// "NODE_ORI_MFCC", "NODE_WORKED_MFCC", "NODE_BOTTLENECK", "NODE_DNN_STATESCORE": the feature
// buffer of the node's default data slot.
class inner_elem_order_ac_ftr : public inner_elem_base<order_ac_ftr> {
 public:
  ~inner_elem_order_ac_ftr() override;
  int construct_pb() override;
  int parse_pb() override;

 private:
  void release() override;
  feature_buffer<float>* ac_ftr_buf_ = nullptr;
};

// "NODE_PAPER", the split trees and "rec_paper": the node's paper information, in its own binary
// form.
class inner_elem_paper_tree : public inner_elem_base<paper_tree> {
 public:
  ~inner_elem_paper_tree() override;
  int construct_pb() override;
  int parse_pb() override;

 protected:
  void release() override;
  paper_info_mgr_i* paper_tree_ = nullptr;
};

// "NODE_REC_PAPER_BN", "NODE_REC_PAPER_MFC", "NODE_REC_PAPER_DBN": a recognised paper whose
// root carries the scores and the exception code of the result; parsing also stores them on
// "NODE_RESULT".
class inner_elem_rec_paper_tree : public inner_elem_paper_tree {
 public:
  ~inner_elem_rec_paper_tree() override;
  int parse_pb() override;

 protected:
  void release() override;

 private:
  TException* exception_ = nullptr;
};

// "score_eftr_<paper>" and "rej_eftr_<paper>": the evaluation-feature lists of a recognised
// paper, its root's list first, then the lists of its syllables, words and sentences.
class inner_elem_total_eva_ftr : public inner_elem_base<eva_ftr_list> {
 public:
  int reset() override;
  int construct_pb() override;
  int parse_pb() override;

 private:
  // The list name and the paper node of the element name; false when it names no paper.
  bool split_name(std::string* list_name, std::string* node_name) const;
  std::vector<eftr::score_list> lists_;
};

// "NODE_USER_MODEL": the user-model record of the node's default data slot, its adaptation
// matrix sets and shared-feature maps.
class inner_elem_user_model : public inner_elem_base<user_model> {
 public:
  ~inner_elem_user_model() override;
  int reset() override;
  int construct_pb() override;
  int parse_pb() override;

 private:
  usm::user_model_t* find_record(DOMElement** node);
  void release() override;
  usm::user_model_t* record_ = nullptr;
  std::vector<sres::matrix_res_i*> matrices_;
  std::vector<std::unique_ptr<usm::score_map>> maps_;
};

// "ATTR_PARAMETERS": the parameter set stored on the tree root.
class inner_elem_parameters : public inner_elem_base<parameters> {
 public:
  int reset() override;
  int construct_pb() override;
  int parse_pb() override;

 private:
  param_set set_;
};

// "NODE_WAV_AMPLITUDE": the list of amplitudes of the node's default data slot.
class inner_elem_audio_amplitude : public inner_elem_base<waveform_ftr> {
 public:
  int reset() override;
  int construct_pb() override;
  int parse_pb() override;

 private:
  std::unique_ptr<int32_list> list_;
};

// "NODE_RESULT": the scores, exception code and signal-to-noise value of the result node.
class inner_elem_result_node : public inner_elem_base<result_node> {
 public:
  ~inner_elem_result_node() override;
  int construct_pb() override;
  int parse_pb() override;

 private:
  void release() override;
  TException* exception_ = nullptr;
};

// "NODE_AUDIO_INFO": the audio-quality items of the node's default data slot.
class inner_elem_tonal_result : public inner_elem_base<tonal_result> {
 public:
  int reset() override;
  int construct_pb() override;
  int parse_pb() override;

 private:
  std::unique_ptr<tonal_ns::tonal_list> list_;
};

}  // namespace data_format
