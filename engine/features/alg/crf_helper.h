#pragma once
// The part-of-speech and sentence-boundary taggers of the free-text features, over two CRF
// model images held by binary-data resources ("crf_pos", "crf_sent_boundary"). One instance per
// evaluation: init, then any number of taggings, each from a cleared context. A failed init
// leaves the instance retrying init at every tagging call.
//
// Codes: 0 "OK"; 7 "数据大小" word and tag lists of different lengths, or a tagger line longer
// than 266 characters (a word; a word and its tag); 17 "没有初始化" no usable tagger; 1294
// "资源不存在" a missing resource or an image that is no model; 0x80000000 "FAIL" a line the
// tagger cannot read (its column count differs from the model's: an empty word, a word with a
// blank).
#include <memory>
#include <string>
#include <vector>

#include "engine/features/alg/crf.h"

namespace sres {
class binary_data_res_i;
}

class crf_helper_impl {
 public:
  static constexpr std::size_t k_max_line = 266;

  crf_helper_impl() = default;
  virtual ~crf_helper_impl();
  crf_helper_impl(const crf_helper_impl&) = delete;
  crf_helper_impl& operator=(const crf_helper_impl&) = delete;

  int init(sres::binary_data_res_i* pos_res, sres::binary_data_res_i* sent_bound_res);
  // One tag per word, appended to tags.
  int pos_tagging(const std::vector<std::string>& words, std::vector<std::string>* tags);
  // The indices of the words whose marginal of the boundary label (the first label beginning
  // with '.', else label 0) is above threshold, appended in order.
  int sent_boundary_tagging(const std::vector<std::string>& words, const std::vector<std::string>& tags,
                            std::vector<int>* positions, double threshold);

  bool inited() const { return inited_; }

 private:
  void release();

  bool inited_ = false;
  sres::binary_data_res_i* pos_res_ = nullptr;
  sres::binary_data_res_i* sent_bound_res_ = nullptr;
  std::unique_ptr<alg::crf_model> pos_model_;
  std::unique_ptr<alg::crf_model> sent_bound_model_;
  std::unique_ptr<alg::crf_tagger> pos_tagger_;
  std::unique_ptr<alg::crf_tagger> sent_bound_tagger_;
};

// The calls of the free-text calculator: init, pos_tagging and sent_boundary_tagging.
int crf_pos_tagging(crf_helper_impl* tagger, const std::vector<std::string>& words, std::vector<std::string>* tags);
int crf_sent_boundary_tagging(crf_helper_impl* tagger, const std::vector<std::string>& words,
                              const std::vector<std::string>& tags, std::vector<int>* positions, double threshold);
