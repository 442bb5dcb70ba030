/*
 * Loads a part-of-speech model and a sentence-boundary model from resources and runs a tagger over
 * each. init builds both models and then their taggers, and the two tagging methods share a
 * pattern: load again if needed, check the arguments, fill the tagger, parse, and append the
 * results to the caller's vector. The free functions at the end forward to these methods and turn
 * a null helper into an error code.
 */
#include "engine/features/alg/crf_helper.h"

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/data_res.h"

namespace {

int res_absent() { return scom::ret_code(scom::ec::res_not_exist); }  // 1294

// Returns null for a resource with no content, a size of zero or less, or an image that read
// refuses. The reason in the log is empty when read was not reached.
std::unique_ptr<alg::crf_model> model_of(sres::binary_data_res_i* res) {
  auto m = std::make_unique<alg::crf_model>();
  std::string why;
  const void* data = res->content();
  const std::int64_t size = res->size();
  if (!data || size <= 0 || !alg::crf_model::read(data, static_cast<std::size_t>(size), m.get(), &why)) {
    log_error("crf_helper_impl::init the model image is refused: %s", why.c_str());
    return nullptr;
  }
  return m;
}

}  // namespace

crf_helper_impl::~crf_helper_impl() { release(); }

// The taggers hold plain pointers to the models, so they go first. The resource pointers are kept,
// which lets a later tagging call load the models again.
void crf_helper_impl::release() {
  pos_tagger_.reset();
  sent_bound_tagger_.reset();
  pos_model_.reset();
  sent_bound_model_.reset();
  inited_ = false;
}

int crf_helper_impl::init(sres::binary_data_res_i* pos_res, sres::binary_data_res_i* sent_bound_res) {
  release();
  if (!pos_res) {
    log_error("crf_helper_impl::init cannot find pos_res res");
    return res_absent();
  }
  if (!sent_bound_res) {
    log_error("crf_helper_impl::init cannot find sent_bound_res res");
    return res_absent();
  }
  // Stored before loading, so that a tagging call can retry after a failed load; the resources
  // must therefore outlive the helper's use of them.
  pos_res_ = pos_res;
  sent_bound_res_ = sent_bound_res;
  pos_model_ = model_of(pos_res);
  if (!pos_model_) {
    log_error("crf_helper_impl::init pos_res res pos_model_ is NULL");
    return res_absent();
  }
  sent_bound_model_ = model_of(sent_bound_res);
  if (!sent_bound_model_) {
    log_error("crf_helper_impl::init sent_bound_res res sent_bound_model_ is NULL");
    // Drops the model that did load, so a failed init leaves neither.
    pos_model_.reset();
    return res_absent();
  }
  pos_tagger_ = std::make_unique<alg::crf_tagger>(pos_model_.get());
  sent_bound_tagger_ = std::make_unique<alg::crf_tagger>(sent_bound_model_.get());
  inited_ = pos_tagger_ && sent_bound_tagger_;
  return 0;
}

int crf_helper_impl::pos_tagging(const std::vector<std::string>& words, std::vector<std::string>* tags) {
  // Loads again from the remembered resources after a release or a failed init. The result is not
  // looked at here, because the next line tests inited_.
  if (!inited_ && pos_res_ && sent_bound_res_) init(pos_res_, sent_bound_res_);
  if (!inited_ || !pos_tagger_) return scom::ret_code(scom::ec::not_initialised);
  if (!tags) return scom::ret_code(scom::ec::invalid_arg);
  // All words are checked before the tagger is touched, so a refused call adds nothing to tags.
  for (const std::string& w : words)
    if (w.size() > k_max_line) {
      log_error("crf_helper_impl::pos_tagging a word of %zu characters is refused", w.size());
      return scom::ret_code(scom::ec::data_size);
    }
  pos_tagger_->clear();
  // A word is a whole input line and must split into exactly the model's column count. With a
  // one-column model, a word with a blank inside makes parse return false for the entire sequence.
  for (const std::string& w : words) pos_tagger_->add(w);
  // Tags only: the part-of-speech tagger's marginals are never read.
  if (!pos_tagger_->parse(false)) return scom::ret_code(scom::ec::fail);
  for (std::size_t i = 0; i < pos_tagger_->size(); ++i) tags->push_back(pos_tagger_->label(i));
  return 0;
}

int crf_helper_impl::sent_boundary_tagging(const std::vector<std::string>& words, const std::vector<std::string>& tags,
                                           std::vector<int>* positions, double threshold) {
  if (!inited_ && pos_res_ && sent_bound_res_) init(pos_res_, sent_bound_res_);
  if (!inited_ || !sent_bound_tagger_) return scom::ret_code(scom::ec::not_initialised);
  if (words.size() != tags.size()) return scom::ret_code(scom::ec::data_size);
  if (!positions) return scom::ret_code(scom::ec::invalid_arg);
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i].size() + tags[i].size() > k_max_line) {
      log_error("crf_helper_impl::sent_boundary_tagging a line of %zu characters is refused",
                words[i].size() + tags[i].size() + 1);
      return scom::ret_code(scom::ec::data_size);
    }
  sent_bound_tagger_->clear();
  // The index of the label whose probability is tested below; it is 0 when no label begins with
  // '.'.
  const int k = sent_bound_model_->first_label_with('.');
  // The blank separates word and tag into two columns, so the model must have been made for two.
  for (std::size_t i = 0; i < words.size(); ++i) sent_bound_tagger_->add(words[i] + " " + tags[i]);
  // Marginals are on by default here, and they are needed: without them prob would return 0 for
  // each token.
  if (!sent_bound_tagger_->parse()) return scom::ret_code(scom::ec::fail);
  for (std::size_t i = 0; i < sent_bound_tagger_->size(); ++i)
    if (sent_bound_tagger_->prob(i, k) > threshold) positions->push_back(static_cast<int>(i));
  return 0;
}

int crf_pos_tagging(crf_helper_impl* tagger, const std::vector<std::string>& words, std::vector<std::string>* tags) {
  return tagger ? tagger->pos_tagging(words, tags) : scom::ret_code(scom::ec::not_initialised);
}

int crf_sent_boundary_tagging(crf_helper_impl* tagger, const std::vector<std::string>& words,
                              const std::vector<std::string>& tags, std::vector<int>* positions, double threshold) {
  return tagger ? tagger->sent_boundary_tagging(words, tags, positions, threshold)
                : scom::ret_code(scom::ec::not_initialised);
}
