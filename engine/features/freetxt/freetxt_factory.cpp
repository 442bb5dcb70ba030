/*
 * Maps calculator names to constructors for the free-text features and gathers what one item
 * offers them: reference answers, key words, title, word-vector models, recognised words and
 * tf-idf tables. The name table is shared by all factories in the process and guarded by one
 * mutex, while the item's data sits in the factory's input_. warm_data drives the gathering: the
 * paper tree first, then the binary paper, then the recognition trees, and last the tables
 * computed from the answers. Most steps append to input_, so reset_all has to run between items. A
 * few steps can stop the warm-up, the others leave their part of input_ empty when their source is
 * missing.
 */
#include "engine/features/freetxt/freetxt_factory.h"

#include <xercesc/dom/DOMElement.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/data_mgr_impl.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/decode/rectree/cn_cell_arr.h"
#include "engine/features/featextract/generator.h"
#include "engine/features/freetxt/calc_delivery.h"
#include "engine/features/freetxt/calc_hits.h"
#include "engine/features/freetxt/calc_meaning.h"
#include "engine/features/freetxt/calc_sequence.h"
#include "engine/features/freetxt/calc_wordvec.h"
#include "engine/features/freetxt/freetxt_base.h"
#include "engine/features/freetxt/point_cover.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/list_res.h"
#include "engine/text/textproc/seri_arrays.h"
#include "platform/base/mutex.h"

namespace eftr {

namespace {

// The paper steps walk their tree with k_paper_kind and the recognition steps with k_rec_kind. The
// two trees share the same interface, so passing the wrong kind would compile without complaint.
constexpr int k_paper_kind = paper_info_mgr_i::kind_paper;
constexpr int k_rec_kind = paper_info_mgr_i::kind_node;
constexpr std::int32_t k_bool_flags = 1;

// Binary paper: the directory count at byte 204, entries of 72 bytes from byte 208 (name of 64
// bytes, data offset from the paper's start, data size).
constexpr std::int64_t k_dir_count_at = 204;
// The directory offsets are 64-bit so that k_dir_first + k_dir_entry * count is worked out without
// overflow for whatever 32-bit count the paper holds.
constexpr std::int64_t k_dir_first = 208;
constexpr std::int64_t k_dir_entry = 72;
// An entry is this name field followed by two 32-bit values: 64 + 4 + 4 = 72, which is
// k_dir_entry. The offset is therefore read at byte 64 of the entry and the size at byte 68.
constexpr std::size_t k_dir_name = 64;

int ft_not_found() { return scom::ret_code(scom::ec::data_not_found); }
int ft_fail() { return scom::ret_code(scom::ec::fail); }
int ft_no_speech() { return scom::ret_code(scom::ec::ex_no_speech); }

// One line of the name table. The name is a bare pointer compared by content, so it must point to
// text that outlives the table, as the string literals below do.
struct freetxt_row {
  const char* name;
  freetxt_maker make;
};

// A function-local static is built on first use, so the lock is ready even when a caller runs
// during the start-up of other static objects.
vek::Mutex& freetxt_rows_lock() {
  static vek::Mutex m;
  return m;
}

// Gives every class the same plain function signature, so that the table can hold them side by
// side. T needs a constructor taking the name and must convert to calculator_i.
template <class T>
calculator_i* make(const char* name) {
  return new T(name);
}

// Every calculator name the factory knows, with its class.
std::vector<freetxt_row>& freetxt_rows() REQUIRES(freetxt_rows_lock()) {
  // Lookups stop at the first equal name, so a second row with the same name would not be reached.
  // Several names may share a class: the _fc, _gra, _lr and _pron rows of one order differ just in
  // the name handed to the constructor.
  static std::vector<freetxt_row> rows = {
      {"freetxt_calculator_base", make<freetxt_calculator_base>},
      {"wpp", make<freetxt_onebest_wpp>},
      {"lcs", make<freetxt_onebest_lcs>},
      {"lcs_norm", make<freetxt_onebest_lcs_norm>},
      {"word_count", make<freetxt_onebest_word_count>},
      {"ori_word_count", make<freetxt_onebest_ori_word_count>},
      {"word_hit", make<freetxt_onebest_word_hit>},
      {"word_hit_wfre", make<freetxt_onebest_word_hit_wfre>},
      {"keyword_hit", make<freetxt_onebest_keyword_hit>},
      {"antikeyword_hit", make<freetxt_onebest_antikeyword_hit>},
      {"all_word_hit", make<freetxt_onebest_all_word_hit>},
      {"all_word_unhit", make<freetxt_onebest_all_word_unhit>},
      {"mid_word_unhit", make<freetxt_onebest_mid_word_unhit>},
      {"res_ww_hit", make<freetxt_onebest_res_ww_hit>},
      {"meteor", make<freetxt_onebest_meteor>},
      {"cn_weight_lcs", make<freetxt_cn_weight_lcs>},
      {"cn_weight_word_hit", make<freetxt_cn_weight_word_hit>},
      {"cn_weight_word_hit_wfre", make<freetxt_cn_weight_word_hit_wfre>},
      {"cn_res_ww_hit", make<freetxt_cn_res_ww_hit>},
      {"cn_weight_keyword_hit", make<freetxt_cn_weight_keyword_hit>},
      {"kp_word_hit", make<freetxt_onebest_kp_word_hit>},
      {"kp_keyword_hit", make<freetxt_onebest_kp_keyword_hit>},
      {"kp_all_word_hit", make<freetxt_onebest_kp_all_word_hit>},
      {"kp_inc_word_hit", make<freetxt_onebest_kp_inc_word_hit>},
      {"match_rate", make<freetxt_onebest_match_rate>},
      {"uni_rbm_ww_hit_fc", make<freetxt_onebest_uni_rbm_ww_hit_order>},
      {"uni_rbm_ww_hit_gra", make<freetxt_onebest_uni_rbm_ww_hit_order>},
      {"uni_rbm_ww_hit_lr", make<freetxt_onebest_uni_rbm_ww_hit_order>},
      {"uni_rbm_ww_hit_pron", make<freetxt_onebest_uni_rbm_ww_hit_order>},
      {"bi_rbm_ww_hit_fc", make<freetxt_onebest_bi_rbm_ww_hit_order>},
      {"bi_rbm_ww_hit_gra", make<freetxt_onebest_bi_rbm_ww_hit_order>},
      {"bi_rbm_ww_hit_lr", make<freetxt_onebest_bi_rbm_ww_hit_order>},
      {"bi_rbm_ww_hit_pron", make<freetxt_onebest_bi_rbm_ww_hit_order>},
      {"tri_rbm_ww_hit_fc", make<freetxt_onebest_tri_rbm_ww_hit_order>},
      {"tri_rbm_ww_hit_gra", make<freetxt_onebest_tri_rbm_ww_hit_order>},
      {"tri_rbm_ww_hit_lr", make<freetxt_onebest_tri_rbm_ww_hit_order>},
      {"tri_rbm_ww_hit_pron", make<freetxt_onebest_tri_rbm_ww_hit_order>},
      {"uni_rbm_ww_hit", make<freetxt_onebest_uni_rbm_ww_hit>},
      {"uni_rbm_lso_hit", make<freetxt_onebest_uni_rbm_ww_hit>},
      {"bi_rbm_ww_hit", make<freetxt_onebest_bi_rbm_ww_hit>},
      {"bi_rbm_lso_hit", make<freetxt_onebest_bi_rbm_ww_hit>},
      {"tri_rbm_ww_hit", make<freetxt_onebest_tri_rbm_ww_hit>},
      {"tri_rbm_lso_hit", make<freetxt_onebest_tri_rbm_ww_hit>},
      {"off_topic", make<freetxt_onebest_off_topic>},
      {"nlp_sent_ros", make<freetxt_onebest_nlp_sent_ros>},
      {"speeking_speed", make<freetxt_onebest_speed>},
      {"long_pause", make<freetxt_onebest_pause_cnt>},
      {"tri_gram_sacle", make<freetxt_onebest_tri_gram_sacle>},
      {"good_word_ratio", make<freetxt_onebest_good_word_ratio>},
      {"word_ave_wpp", make<freetxt_onebest_word_ave_wpp>},
      {"title_word_hit", make<freetxt_onebest_title_word_hit>},
      {"title_answer_hit", make<freetxt_title_answer_hit>},
      {"meaning_answer", make<freetxt_onebest_meaning_answer>},
      {"meaning_question", make<freetxt_onebest_meaning_question>},
      {"meaning_gap", make<freetxt_onebest_meaning_gap>},
      {"meaning_points", make<freetxt_onebest_meaning_points>},
      {"cn_weight_tf_idf_word_hit", make<freetxt_cn_weight_tf_idf_word_hit>},
      {"tf_idf_all_word_hit", make<freetxt_onebest_tf_idf_all_word_hit>},
      {"cn_weight_tf_idf_lcs", make<freetxt_cn_weight_tf_idf_lcs>},
      {"tf_idf_word_hit", make<freetxt_onebest_tf_idf_word_hit>},
      {"tf_idf_lcs", make<freetxt_onebest_tf_idf_lcs>},
  };
  // The reference stays valid after the lock is released, but the rows can change through
  // replace_maker, so callers finish reading them while they still hold the lock.
  return rows;
}

// The children of parent at level, in order.
std::vector<DOMElement*> ft_children(paper_info_mgr_i* tree, DOMElement* parent, const char* level, int kind) {
  std::vector<DOMElement*> out;
  // A missing tree or parent gives an empty list, so callers can loop over the result without a
  // check of their own.
  if (!tree || !parent) return out;
  for (DOMElement* n = tree->first_at_level(parent, level, kind); n; n = tree->next_of_kind(n, kind, parent))
    out.push_back(n);
  return out;
}

// The read's code is dropped here, so a caller cannot tell a failed read from an attribute that is
// empty. Steps that must know the difference call get_private_attr_text themselves, as gen_onebest
// does.
std::string ft_text(DOMElement* node, const char* name) {
  std::string out;
  get_private_attr_text(name, node, &out);
  return out;
}

// A serialisable attribute read as the object it is, or unserialised from its bytes: 0, or the
// read's code (2055 when the node has no such attribute).
template <class T>
int ft_read_seri(const char* name, DOMElement* node, T* out) {
  data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  if (!rec || !rec->data) return ft_not_found();
  // With the object flag set, data points to a live object and is copied as a T. The cast checks
  // nothing, so the caller's T must be the very type that was stored under this name.
  if ((rec->flags & data_mgr_impl::k_flag_object) != 0) {
    *out = *static_cast<const T*>(rec->data);
    return 0;
  }
  // Bytes without a length cannot be unserialised, so an empty record counts as a missing
  // attribute. The object branch above does not look at size.
  if (rec->size <= 0) return ft_not_found();
  return out->unserialize(static_cast<const char*>(rec->data), rec->size);
}

// Adds words to answer g: appended to the existing answer, or added as a new one.
void ft_add_answer(std::vector<word_list>* answers, std::size_t g, word_list* words) {
  // The place in the list decides, not g itself: a g past the end adds one answer at the end and
  // leaves no gap. Callers count g up from 0 so that both agree.
  if (g < answers->size()) {
    auto& a = (*answers)[g];
    a.insert(a.end(), words->begin(), words->end());
  } else {
    answers->push_back(std::move(*words));
  }
  // A moved-from list has no promised content. Clearing it lets the caller go on filling the same
  // variable for its next answer.
  words->clear();
}

// Copies the four bytes because values in a packed buffer may lie at addresses not aligned for an
// int32, where a direct cast and read would be undefined. The bytes are taken in the machine's own
// order.
std::int32_t ft_i32(const char* p) {
  std::int32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Reads one length-prefixed block at *pos: false (and the logged line) when its length is
// negative or larger than the bytes left after its own four bytes.
bool ft_block(const char* buf, std::int32_t len, std::int32_t* pos, const char* what_line, const char** data,
              std::int32_t* size) {
  // On failure neither *pos nor the outputs are touched. what_line is used as the log format and
  // must hold two %d, for the block's length and the bytes left; the length is logged as -1 when
  // even the four-byte prefix does not fit.
  const std::int32_t left = len - *pos;
  if (left < 4) {
    log_error(what_line, -1, left);
    return false;
  }
  const std::int32_t n = ft_i32(buf + *pos);
  // Compares against left - 4 rather than adding n to the position, so a huge n cannot overflow.
  // With len 20 and *pos 0, n may be at most 16; an n of 12 moves *pos to 16, and the four bytes
  // left then have room for an empty block and no more.
  if (n < 0 || n > left - 4) {
    log_error(what_line, n, left);
    return false;
  }
  *data = buf + *pos + 4;
  *size = n;
  *pos += 4 + n;
  return true;
}

}  // namespace

// ---- word-vector entries ----------------------------------------------------------------------

int read_rbm_ww_model(const char* buffer, std::int32_t length, rbm_ww_model* out) {
  // The layout is two blocks, names and model, and the model block holds two blocks of its own,
  // weight rows and biases. What is read is appended to out as it goes, so a failure halfway
  // leaves the earlier lists filled.
  if (!buffer) {
    log_error("seri::rbm_ww_res::unserialize-->buf is NULL!");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (length <= 0) {
    log_error("seri::rbm_ww_res::serialize buf_len(%d) <= 0", length);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::int32_t pos = 0;
  const char* block = nullptr;
  std::int32_t size = 0;
  if (!ft_block(buffer, length, &pos, "seri::rbm_ww_res::unserialize names size is invald - %d, buf_len = %d", &block,
                &size))
    return scom::ret_code(scom::ec::illegal_data);
  seri::str_arr names;
  // A block of length 0 is legal and leaves the list empty. Whether an empty list is acceptable is
  // decided by the caller, which looks at names, weights and biases afterwards.
  if (size > 0) names.unserialize(block, size);
  out->names.insert(out->names.end(), names.items.begin(), names.items.end());
  if (!ft_block(buffer, length, &pos, "seri::rbm_ww_res::unserialize rbm_m size is invald - %d, buf_len = %d", &block,
                &size))
    return scom::ret_code(scom::ec::illegal_data);
  // The model proper: weight rows, then the biases.
  const char* model = block;
  // The start and length of the model are kept apart because block and size are overwritten by the
  // next ft_block call.
  const std::int32_t model_len = size;
  if (model_len <= 0) {
    log_error("seri::rbm_model::serialize buf_len(%d) <= 0", model_len);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  // Positions now count from the start of the model block, and model_len bounds them, so an inner
  // length cannot reach past the model even when the outer buffer goes on.
  pos = 0;
  if (!ft_block(model, model_len, &pos, "seri::rbm_model::unserialize names size is invald - %d, buf_len = %d", &block,
                &size))
    return scom::ret_code(scom::ec::illegal_data);
  alg::flt_arr_arr rows;
  if (size > 0) rows.unserialize(block, size);
  for (auto& row : rows.items) out->weights.push_back(std::move(row.items));
  if (!ft_block(model, model_len, &pos, "seri::rbm_model::unserialize rbm_m size is invald - %d, buf_len = %d", &block,
                &size))
    return scom::ret_code(scom::ec::illegal_data);
  seri::float_arr bias;
  if (size > 0) bias.unserialize(block, size);
  out->bias.insert(out->bias.end(), bias.items.begin(), bias.items.end());
  return 0;
}

// ---- the factory ------------------------------------------------------------------------------

eftr_freetxt_factory::eftr_freetxt_factory(const char* name) {
  set_factory_name(name);
  set_kind(2);
}

// Members are destroyed after the destructor's body, so clear() still finds filters_ and input_
// alive. The filters must outlast the calculators' clean-up, since after_create handed them the
// raw pointer.
eftr_freetxt_factory::~eftr_freetxt_factory() { clear(); }

// Swaps the maker of a known name and returns the former one, which the caller can put back later
// with a second call. An unknown name gives null and is not added. The change reaches every
// factory in the process, but not calculators that already exist.
freetxt_maker eftr_freetxt_factory::replace_maker(const char* name, freetxt_maker make) {
  if (!name || !make) return nullptr;
  vek::MutexLock g(freetxt_rows_lock());
  for (freetxt_row& row : freetxt_rows()) {
    if (std::strcmp(row.name, name) != 0) continue;
    const freetxt_maker previous = row.make;
    row.make = make;
    return previous;
  }
  return nullptr;
}

// Returns copies, so the result can be used after the lock is gone. The order is that of the
// table.
std::vector<std::string> eftr_freetxt_factory::names() {
  vek::MutexLock g(freetxt_rows_lock());
  std::vector<std::string> out;
  for (const freetxt_row& row : freetxt_rows()) out.emplace_back(row.name);
  return out;
}

// Looks the name up exactly as given; digits at its ends must already have been removed by
// before_create. An unknown name gives null, which after_create accepts.
calculator_i* eftr_freetxt_factory::create(const char* name) {
  if (!name) return nullptr;
  freetxt_maker make = nullptr;
  {
    vek::MutexLock g(freetxt_rows_lock());
    for (const freetxt_row& row : freetxt_rows())
      if (std::strcmp(row.name, name) == 0) {
        // The maker is copied under the lock and called after it is released, so a calculator's
        // constructor does not run with the table locked.
        make = row.make;
        break;
      }
  }
  return make ? make(name) : nullptr;
}

std::string eftr_freetxt_factory::strip_suffix(const std::string& name) {
  // Makes one pass for each digit, from 9 down to 0, and trims that digit from both ends: "wpp12"
  // loses the 2 in one pass and the 1 in the next, giving "wpp". Digits inside the name stay, and
  // a name made of nothing but one repeated digit ends up empty.
  std::string n = name;
  for (const char digit : std::string("9876543210")) {
    // Control characters are trimmed in every pass too. The cast matters where char is signed:
    // bytes from 128 up would otherwise be negative, count as less than 32 and be cut from the
    // ends of UTF-8 text.
    auto strip = [digit](char c) { return c == digit || static_cast<unsigned char>(c) < 32; };
    while (!n.empty() && strip(n.back())) n.pop_back();
    std::size_t first = 0;
    while (first < n.size() && strip(n[first])) ++first;
    n.erase(0, first);
  }
  return n;
}

// Keeps the full name for after_create and leaves the bare one for the lookup, so "wpp1" and
// "wpp2" both find the "wpp" row. There is one saved_name_ per factory, so the two hooks must run
// as a pair for one name before the next begins.
void eftr_freetxt_factory::before_create(std::string* name) {
  saved_name_ = *name;
  *name = strip_suffix(*name);
}

void eftr_freetxt_factory::after_create(std::string* name, calculator_i* product) {
  *name = saved_name_;
  // The caller's name is restored even when nothing was made, so it gets back the name it passed
  // in.
  if (!product) return;
  // The constructor saw the stripped name; the full one replaces it here, which keeps two
  // calculators of the same class apart by their number.
  product->set_name(name->c_str());
  product->load_res(filters_.get());
}

// The filters have to exist before the base class creates calculators, because after_create passes
// them to load_res. They are built once and kept for later calls.
int eftr_freetxt_factory::produce(const char* names) {
  if (!filters_) {
    filters_ = std::make_unique<eftr_filter_factory>();
    if (const int rc = filters_->produce(k_freetxt_filters)) return rc;
  }
  return eftr_calc_factory::produce(names);
}

void eftr_freetxt_factory::reset_all() {
  input_.clear_item();
  eftr_calc_factory::reset_all();
}

// Returns the first error of a step that the item cannot do without: reference words, key words,
// recognised words, recognition cells or the filters. The codes of the other steps are dropped,
// and their part of input_ simply stays empty. Answers, key words and recognised words are
// appended, so a second call without reset_all in between would add to what is there.
int eftr_freetxt_factory::warm_data() {
  input_.data_mgr = context_ ? context_->data_mgr : nullptr;
  // The models and tf-idf tables describe this item only.
  input_.clear_models();
  if (const int rc = gen_std_word()) {
    log_error("eftr_freetxt_factory::warm_data::gen_std_word --> \"gen paper words failed!\"");
    return rc;
  }
  if (const int rc = gen_keyword("keywords", &input_.keywords)) {
    log_error("eftr_freetxt_factory::warm_data::gen_keyword --> \"gen paper keywords failed!\"");
    return rc;
  }
  // A "choices" paper without this node returns an error code, which is normal here and ignored,
  // unlike for "keywords" above. The same holds for "antikeywords".
  gen_keyword("halfkeywords", &input_.halfkeywords);
  gen_keypoints();
  gen_title();
  gen_keyword("antikeywords", &input_.antikeywords);
  // The nine names come in threes: model, word weights and lasso weights, for the uni, bi and tri
  // orders in turn. Empty names match no directory entry.
  const std::array<std::string, 9> t = context_ ? context_->rbm_type_names : std::array<std::string, 9>{};
  gen_rbm_ww_res(t[0], t[1], t[2], &input_.rbm_uni, &input_.ww_uni, &input_.lso_uni);
  gen_rbm_ww_res(t[3], t[4], t[5], &input_.rbm_bi, &input_.ww_bi, &input_.lso_bi);
  gen_rbm_ww_res(t[6], t[7], t[8], &input_.rbm_tri, &input_.ww_tri, &input_.lso_tri);
  if (const int rc = gen_onebest()) {
    log_error("eftr_freetxt_factory::warm_data::gen_onebest --> \"gen onebest words failed!\"");
    return rc;
  }
  if (const int rc = gen_cn_net()) {
    log_error("eftr_freetxt_factory::warm_data::gen_cn_net --> \"gen cn words failed!\"");
    return rc;
  }
  gen_onebest_sents();
  gen_onebest_phoneme();
  gen_fsm_content();
  // The resources go into input_.res before gen_tfidf and the filters run, since both read them
  // from there rather than from context_.
  if (context_) {
    freetxt_resources& r = input_.res;
    r.trvd_dict = context_->trvd_dict;
    r.stopwords = context_->stopwords;
    r.stopwords_rej = context_->stopwords_rej;
    r.synonym = context_->synonym;
    r.morph = context_->morph;
    r.styma = context_->styma;
    r.frewords = context_->frewords;
    r.time_gauss = context_->time_gauss;
    r.lm_special = context_->lm_special;
    r.crf_pos = context_->crf_pos;
    r.crf_sent_boundary = context_->crf_sent_boundary;
    r.idf = context_->idf;
    r.paper_svm = context_->paper_svm;
    input_.meaning_source = context_->meaning_source;
  }
  // Needs the answers from gen_std_word and the idf table from input_.res, so it cannot move
  // further up.
  gen_tfidf();
  if (filters_) {
    const freetxt_resources& r = input_.res;
    // The list is positional: its order must match the fields of the filters' context. The filters
    // are warmed after this, when their resources are in place.
    filters_->set_context({r.trvd_dict, r.stopwords, r.stopwords_rej, r.synonym, r.morph, r.styma, r.frewords});
    if (const int rc = filters_->warm_data()) {
      log_error("eftr_freetxt_factory::warm_data --> \"filter_factory_ warm_data failed!\"");
      return rc;
    }
  }
  // Judged by what actually reached input_, because the codes of the three gen_rbm_ww_res calls
  // were dropped. When nothing was found no attribute is written, so a reader has to take its
  // absence as "no model".
  const bool models = !input_.rbm_uni.names.empty() || !input_.rbm_bi.names.empty() ||
                      !input_.rbm_tri.names.empty() || !input_.ww_uni.empty() || !input_.ww_bi.empty() ||
                      !input_.ww_tri.empty() || !input_.lso_uni.empty() || !input_.lso_bi.empty() ||
                      !input_.lso_tri.empty();
  if (models && context_ && context_->rec_tree) {
    if (DOMElement* root = context_->rec_tree->get_root())
      put_private_value(context_->attr_map, root, "ATTR_CONTAIN_RBM_MODEL", true, k_bool_flags);
  }
  return 0;
}

// ---- paper steps ------------------------------------------------------------------------------

namespace {

// The paper tree, its root and the root's tag; false (with the step's log line) when missing.
bool ft_paper(generator_context* c, const char* step, paper_info_mgr_i** paper, DOMElement** root, std::string* tag) {
  *paper = c ? c->paper : nullptr;
  *root = c ? c->paper_root : nullptr;
  // The outputs are already set at this point, so after a false return one of them may be null and
  // tag is untouched. Callers leave at once on false.
  if (!*paper || !*root) {
    log_error("eftr_freetxt_factory::%s std_paper or proc_node is NULL!", step);
    return false;
  }
  char buf[128] = {};
  (*paper)->get_node_name(*root, buf, sizeof buf);
  *tag = buf;
  return true;
}

// Finds the node whose "node_name" attribute equals name. The result may be null, and callers
// decide whether that is an error or an empty list.
DOMElement* ft_named(paper_info_mgr_i* paper, DOMElement* root, const char* name) {
  return paper->find_by_content(root, "node", "node_name", name, k_paper_kind);
}

// The "content" of every word below node, in order.
word_list ft_words_below(paper_info_mgr_i* paper, DOMElement* node) {
  word_list out;
  // A word whose text cannot be read still takes a place in the list, so the count equals the
  // number of word nodes. Both the share-of-words features and tf-idf depend on that length.
  for (DOMElement* w : ft_children(paper, node, "word", k_paper_kind)) out.push_back(ft_text(w, "content"));
  return out;
}

// A topic paper (a question, a retelling, a topic talk) carries its key words on its points: each
// "part" of the "topic" node holds the point's words as the string list "keywords" (the phrases
// after the title's "||", one word an entry). They form one list, each word once, so that
// "keyword_hit" is the share of the paper's key words heard. The paper has no half or anti key
// words: those lists stay empty.
int ft_topic_keywords(paper_info_mgr_i* paper, DOMElement* root, const char* node_name, std::vector<word_list>* out) {
  // A topic paper is not failed for lacking key words: another list name, a missing "topic" node
  // and a part without "keywords" all end in 0.
  if (std::strcmp(node_name, "keywords") != 0) return 0;
  DOMElement* node = ft_named(paper, root, "topic");
  if (!node) return 0;
  word_list all;
  for (DOMElement* part : ft_children(paper, node, "part", k_paper_kind)) {
    seri::str_arr words;
    if (ft_read_seri("keywords", part, &words) != 0) continue;
    for (const std::string& w : words.items)
      if (!w.empty() && std::find(all.begin(), all.end(), w) == all.end()) all.push_back(w);
  }
  if (!all.empty()) out->push_back(std::move(all));
  return 0;
}

// The points of each reference answer: with several points, answer g's are each point's variant
// g (its sentences joined); with one, the sentences (or clauses) of its variant g.
void ft_answer_points(const std::vector<std::vector<std::vector<word_list>>>& points,
                      std::vector<std::vector<word_list>>* out) {
  out->clear();
  // The longest point sets the number of answers; without points there are none and out ends
  // empty. With one point that number is its own size, so points.front()[g] below stays in range.
  std::size_t variants = 0;
  for (const auto& p : points) variants = std::max(variants, p.size());
  for (std::size_t g = 0; g < variants; ++g) {
    std::vector<word_list> answer;
    if (points.size() == 1) {
      answer = reference_points(points.front()[g]);
    } else {
      for (const auto& p : points) {
        // Points with fewer variants are passed over. If one point has two variants and another
        // has one, answer 0 holds two entries and answer 1 holds one, so an entry's place in an
        // answer is not the point's number.
        if (g >= p.size()) continue;
        word_list joined;
        for (const word_list& sentence : p[g]) joined.insert(joined.end(), sentence.begin(), sentence.end());
        if (!joined.empty()) answer.push_back(std::move(joined));
      }
    }
    out->push_back(std::move(answer));
  }
}

}  // namespace

int eftr_freetxt_factory::gen_std_word() {
  paper_info_mgr_i* paper = nullptr;
  DOMElement* root = nullptr;
  std::string tag;
  if (!ft_paper(context_, "gen_std_word", &paper, &root, &tag)) return ft_not_found();
  // For a "choices" paper each part is a whole answer of its own. A paper with another tag than
  // "choices" or "topic" has no reference words and still succeeds.
  if (tag == "choices") {
    DOMElement* node = ft_named(paper, root, "choice");
    if (!node) return ft_not_found();
    for (DOMElement* part : ft_children(paper, node, "part", k_paper_kind))
      input_.answers.push_back(ft_words_below(paper, part));
    return 0;
  }
  if (tag != "topic") return 0;
  DOMElement* node = ft_named(paper, root, "topic");
  if (!node) return ft_not_found();
  // Each point's variants, each its sentences' words.
  std::vector<std::vector<std::vector<word_list>>> points;
  // Points are cut the other way round from answers: each part holds one point in all its
  // variants, while answer g must hold variant g of all points. So g starts again at 0 for every
  // part, and ft_add_answer extends the answers that earlier parts began.
  for (DOMElement* part : ft_children(paper, node, "part", k_paper_kind)) {
    std::size_t g = 0;
    word_list run;
    points.emplace_back();
    for (DOMElement* sentence : ft_children(paper, part, "sentence", k_paper_kind)) {
      std::int32_t index = 0;
      if (get_private_value("ans_index", sentence, &index) != 0) {
        log_error("eftr_freetxt_factory::gen_std_word can not get attr ans_index!");
        return ft_not_found();
      }
      // A change of index closes the current variant. Sentences indexed 0, 0, 1 collect two in
      // run, which go to answer 0 when the third arrives; g becomes 1 and the third starts a new
      // run. g moves by one step, so the indexes are expected in order from 0 without gaps.
      if (index != static_cast<std::int32_t>(g)) {
        ft_add_answer(&input_.answers, g, &run);
        ++g;
      }
      word_list words = ft_words_below(paper, sentence);
      run.insert(run.end(), words.begin(), words.end());
      // Makes room for variant g before storing the sentence. points keeps the sentence borders
      // that run, a flat list of words, has lost.
      if (points.back().size() <= g) points.back().resize(g + 1);
      points.back()[g].push_back(std::move(words));
    }
    // The last variant has no later index to close it, so it is added after the loop. A part
    // without sentences passes an empty run, which creates an empty answer when there is none yet.
    ft_add_answer(&input_.answers, g, &run);
  }
  ft_answer_points(points, &input_.answer_points);
  return 0;
}

int eftr_freetxt_factory::gen_keyword(const char* node_name, std::vector<word_list>* out) {
  paper_info_mgr_i* paper = nullptr;
  DOMElement* root = nullptr;
  std::string tag;
  if (!ft_paper(context_, "gen_keyword", &paper, &root, &tag)) return ft_not_found();
  if (tag == "topic") return ft_topic_keywords(paper, root, node_name, out);
  if (tag != "choices") return 0;
  DOMElement* node = ft_named(paper, root, node_name);
  // What a missing node means depends on the caller: warm_data stops on it for "keywords" and
  // ignores it for the half and anti key words.
  if (!node) return ft_not_found();
  for (DOMElement* part : ft_children(paper, node, "part", k_paper_kind)) out->push_back(ft_words_below(paper, part));
  return 0;
}

int eftr_freetxt_factory::gen_keypoints() {
  paper_info_mgr_i* paper = nullptr;
  DOMElement* root = nullptr;
  std::string tag;
  if (!ft_paper(context_, "gen_keypoints", &paper, &root, &tag)) return ft_not_found();
  return ft_named(paper, root, "keypoints") ? 0 : ft_not_found();
}

int eftr_freetxt_factory::gen_title() {
  paper_info_mgr_i* paper = nullptr;
  DOMElement* root = nullptr;
  std::string tag;
  if (!ft_paper(context_, "gen_title", &paper, &root, &tag)) return ft_not_found();
  // A missing node or attribute gives an empty list rather than an error, which is what lets the
  // "choices" case fall back from "question" to "macanswer".
  auto words_of = [&](const char* name) {
    seri::str_arr words;
    if (DOMElement* node = ft_named(paper, root, name)) ft_read_seri("word_arr", node, &words);
    return words.items;
  };
  word_list found;
  if (tag == "choices") {
    found = words_of("question");
    if (found.empty()) found = words_of("macanswer");
  } else if (tag == "topic") {
    found = words_of("question");
  }
  input_.title_words.insert(input_.title_words.end(), found.begin(), found.end());
  return 0;
}

int eftr_freetxt_factory::gen_fsm_content() {
  paper_info_mgr_i* paper = nullptr;
  DOMElement* root = nullptr;
  std::string tag;
  // The text is assigned, not appended. When the node is missing input_.fsm is left as it was, so
  // it relies on the clearing between items.
  if (!ft_paper(context_, "gen_fsm_content", &paper, &root, &tag)) return ft_not_found();
  DOMElement* node = ft_named(paper, root, "fsm");
  if (!node) return ft_not_found();
  input_.fsm = ft_text(node, "content");
  return 0;
}

// ---- binary paper -----------------------------------------------------------------------------

void for_each_bin_paper_entry(const char* data, std::int32_t size,
                              const std::function<void(const std::string&, const char*, std::int32_t)>& fn) {
  // The count occupies bytes 204 to 207, so a paper needs at least 208 bytes before it can be
  // read. A null or shorter paper has no entries and nothing is logged.
  if (!data || size < k_dir_first) return;
  const std::int32_t count = ft_i32(data + k_dir_count_at);
  // The whole directory must lie inside the paper before any entry is touched: a count of 3 needs
  // 208 + 3 * 72 = 424 bytes.
  if (count < 0 || k_dir_first + k_dir_entry * static_cast<std::int64_t>(count) > size) {
    log_error("eftr_freetxt_factory::gen_rbm_ww_res the paper directory of %d entries leaves the paper (%d bytes)",
              count, size);
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const char* e = data + k_dir_first + k_dir_entry * i;
    // The name must end within its 64 bytes, otherwise building the string would run on into the
    // offset and size fields.
    const char* end = static_cast<const char*>(std::memchr(e, '\0', k_dir_name));
    const std::int32_t off = ft_i32(e + k_dir_name);
    const std::int32_t len = ft_i32(e + k_dir_name + 4);
    // The sum is made in 64 bits because two large 32-bit values could overflow. A damaged entry
    // is logged and skipped and the rest are still passed on.
    if (!end || off < 0 || len < 0 || static_cast<std::int64_t>(off) + len > size) {
      log_error("eftr_freetxt_factory::gen_rbm_ww_res paper directory entry %d is damaged", i);
      continue;
    }
    // fn gets a pointer into the paper, not a copy, so it holds just as long as the paper's buffer
    // does. A length of 0 is possible.
    fn(std::string(e, end), data + off, len);
  }
}

bool find_bin_paper_entry(const char* data, std::int32_t size, const std::string& name, const char** at,
                          std::int32_t* len) {
  // The walk does not stop at a match, so with duplicate names the last entry wins. Without a
  // match *at and *len keep the caller's values.
  bool found = false;
  for_each_bin_paper_entry(data, size, [&](const std::string& n, const char* p, std::int32_t l) {
    if (n != name) return;
    *at = p;
    *len = l;
    found = true;
  });
  return found;
}

bool bin_paper_of(eva_data_mgr_i* dm, const char** data, std::int32_t* size, bool* old_paper) {
  *data = nullptr;
  *size = 0;
  if (old_paper) *old_paper = false;
  // The paper hangs below the current item at NODE_PAPER. The outputs were reset first, so each
  // early return leaves a null pointer, size 0 and false.
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* paper_node = item ? dm->find_by_path("NODE_PAPER", item) : nullptr;
  if (!paper_node) return false;
  void* p = nullptr;
  if (get_private_attr_data("ATTR_BIN_PAPER_DATA", paper_node, &p) == 0) *data = static_cast<const char*>(p);
  get_private_value("ATTR_BIN_PAPER_SIZE", paper_node, size);
  if (old_paper) get_private_value("ATTR_OLD_PAPER", paper_node, old_paper);
  // Success means that there is a data pointer; size may still be 0 if its attribute could not be
  // read, and the directory walk then finds nothing.
  return *data != nullptr;
}

int read_word_vector_entries(const char* data, std::int32_t size, bool old_paper, const std::string& model_name,
                             const std::string& ww_name, const std::string& lso_name, rbm_ww_model* model,
                             std::vector<float>* ww, std::vector<float>* lso) {
  struct span {
    const char* at = nullptr;
    std::int32_t size = 0;
  } model_entry, ww_entry, lso_entry;
  // Picks the entries in one walk, and an entry is used for the first role it fits. On an old
  // paper model_name is not looked at: the model comes from the fixed name in the last branch,
  // whichever order is being read. Empty names are tested first so that an entry with an empty
  // name cannot match an unset one.
  for_each_bin_paper_entry(data, size, [&](const std::string& name, const char* at, std::int32_t len) {
    const span s{at, len};
    if (!model_name.empty() && name == model_name && !old_paper) model_entry = s;
    else if (!ww_name.empty() && name == ww_name) ww_entry = s;
    else if (!lso_name.empty() && name == lso_name) lso_entry = s;
    else if (old_paper && name == "rbm_ww_u_rbm_res_1") model_entry = s;  // read as the model, not renamed
  });
  // The model is required, and at least one of the two weight lists with it. The test is on the
  // pointer, so an entry of length 0 counts as present here and shows up as an empty list further
  // down.
  if (!model_entry.at || (!ww_entry.at && !lso_entry.at)) {
    // A paper without word-vector models is the ordinary case (the features that need them give
    // 0): a note, not an error.
    log_info("eftr_freetxt_factory::gen_rbm_ww_res rbm_model_head or (rbm_ww_head and rbm_lso_head) isn't in paper "
              "head !");
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  // The code is not needed: a failed read leaves names, weights or biases empty, and the checks at
  // the end report the first of these. That works if the caller passes in an empty model, which
  // warm_data ensures through clear_models.
  read_rbm_ww_model(model_entry.at, model_entry.size, model);
  if (ww_entry.at && ww_entry.size > 0) {
    seri::float_arr v;
    v.unserialize(ww_entry.at, ww_entry.size);
    ww->insert(ww->end(), v.items.begin(), v.items.end());
  }
  if (lso_entry.at && lso_entry.size > 0) {
    seri::float_arr v;
    v.unserialize(lso_entry.at, lso_entry.size);
    lso->insert(lso->end(), v.items.begin(), v.items.end());
  }
  const char* empty_line = nullptr;
  if (model->names.empty()) empty_line = "eftr_freetxt_factory::gen_rbm_ww_res the name list is empty!";
  else if (model->weights.empty()) empty_line = "eftr_freetxt_factory::gen_rbm_ww_res the rbm model weight is empty!";
  else if (model->bias.empty()) empty_line = "eftr_freetxt_factory::gen_rbm_ww_res the rbm model baise is empty!";
  else if (ww->empty() && lso->empty())
    empty_line = "eftr_freetxt_factory::gen_rbm_ww_res the word weight model and lasso model is empty!";
  if (empty_line) {
    log_error("%s", empty_line);
    return ft_fail();
  }
  return 0;
}

int eftr_freetxt_factory::gen_rbm_ww_res(const std::string& model_name, const std::string& ww_name,
                                         const std::string& lso_name, rbm_ww_model* model, std::vector<float>* ww,
                                         std::vector<float>* lso) {
  const char* data = nullptr;
  std::int32_t size = 0;
  bool old_paper = false;
  // The result can be ignored, since a missing paper gives null and 0, the walk then finds no
  // entries and the ordinary "no model" code comes back.
  bin_paper_of(context_ ? context_->data_mgr : nullptr, &data, &size, &old_paper);
  return read_word_vector_entries(data, size, old_paper, model_name, ww_name, lso_name, model, ww, lso);
}

// ---- recognition steps ------------------------------------------------------------------------

int eftr_freetxt_factory::gen_onebest() {
  paper_info_mgr_i* rec = context_ ? context_->rec_tree : nullptr;
  DOMElement* node = context_ ? context_->current_node : nullptr;
  if (!rec || !node) {
    log_error("eftr_freetxt_factory::gen_onebest rec_paper or proc_node is NULL!");
    return ft_not_found();
  }
  const std::vector<DOMElement*> words = ft_children(rec, node, "word", k_rec_kind);
  if (words.empty()) {
    log_error("eftr_freetxt_factory::gen_onebest rec words count is 0!");
    return ft_no_speech();
  }
  int counted = 0;
  for (DOMElement* w : words) {
    onebest_rec r;
    // A word needs all four attributes, because a record with default times or scores would
    // distort the features. An incomplete word is skipped without a log line.
    if (get_private_attr_text("content", w, &r.content) != 0 || get_private_value("beg_pos", w, &r.beg_pos) != 0 ||
        get_private_value("end_pos", w, &r.end_pos) != 0 || get_private_value("gwpp", w, &r.gwpp) != 0)
      continue;
    if (r.content == "<s>") continue;
    // The test is made before r is moved from. The sentence end is kept in the list but not
    // counted, so a recognition of nothing but "<s>" and "</s>" is reported as no speech, and code
    // that walks onebest_words has to expect "</s>" entries.
    const bool end_mark = r.content == "</s>";
    input_.onebest_words.push_back(std::move(r));
    if (!end_mark) ++counted;
  }
  return counted ? 0 : ft_no_speech();
}

int eftr_freetxt_factory::gen_cn_net() {
  paper_info_mgr_i* rec = context_ ? context_->rec_tree : nullptr;
  DOMElement* node = context_ ? context_->current_node : nullptr;
  if (!rec || !node) {
    log_error("eftr_freetxt_factory::gen_cn_net rec_paper or proc_node is NULL!");
    return ft_not_found();
  }
  const std::vector<DOMElement*> words = ft_children(rec, node, "word", k_rec_kind);
  if (words.empty()) {
    log_error("eftr_freetxt_factory::gen_cn_net rec words count is 0!");
    return ft_no_speech();
  }
  for (DOMElement* w : words) {
    seri::seri_cn_cell_arr cells;
    // A word is left out when its read failed and gave no cells; a successful read without cells
    // still adds an empty entry. Words are not filtered by content here as they are in
    // gen_onebest, so entry i need not belong to onebest_words[i].
    if (ft_read_seri("cn_net_cell", w, &cells) != 0 && cells.cells.empty()) continue;
    cn_cell_list cell;
    // The text is a fixed-size array that may be full to its last byte, so strnlen bounds the
    // length instead of relying on a terminator.
    for (const seri::cn_cell& c : cells.cells)
      cell.push_back({std::string(c.text, strnlen(c.text, sizeof c.text)), c.value1, c.score});
    // Puts the heaviest candidate first. The sort is stable, so candidates of equal weight keep
    // the order they had in the cell and the result is the same on every run.
    std::stable_sort(cell.begin(), cell.end(),
                     [](const cn_candidate& a, const cn_candidate& b) { return a.weight > b.weight; });
    input_.cn_cells.push_back(std::move(cell));
  }
  return 0;
}

int eftr_freetxt_factory::gen_onebest_sents() {
  paper_info_mgr_i* tree = context_ ? context_->resplit_tree : nullptr;
  DOMElement* root = context_ ? context_->resplit_root : nullptr;
  if (!tree || !root) {
    // A chain that makes no re-split tree (the free answers' recognition) has no sentences here.
    log_info("eftr_freetxt_factory::gen_onebest_sents rec_paper or proc_node is NULL!");
    return ft_not_found();
  }
  for (DOMElement* s : ft_children(tree, root, "sentence", k_rec_kind)) {
    onebest_rec r;
    get_private_attr_text("content", s, &r.content);
    get_private_value("gwpp", s, &r.gwpp);
    // A sentence's time span is taken from its phones: the start of the first and the end of the
    // last. Without phones the record keeps its default positions but is still added, so the list
    // has one entry per sentence node.
    const std::vector<DOMElement*> phones = ft_children(tree, s, "phone", k_rec_kind);
    if (!phones.empty()) {
      get_private_value("beg_pos", phones.front(), &r.beg_pos);
      get_private_value("end_pos", phones.back(), &r.end_pos);
    }
    input_.onebest_sents.push_back(std::move(r));
  }
  return 0;
}

int eftr_freetxt_factory::gen_onebest_phoneme() {
  paper_info_mgr_i* tree = context_ ? context_->resplit_tree : nullptr;
  DOMElement* root = context_ ? context_->resplit_root : nullptr;
  if (!tree || !root) {
    log_info("eftr_freetxt_factory::gen_onebest_phoneme rec_paper or proc_node is NULL!");
    return ft_not_found();
  }
  // Goes word by word so that the phones come out in spoken order in one flat list. The word
  // borders are not kept.
  for (DOMElement* w : ft_children(tree, root, "word", k_rec_kind)) {
    for (DOMElement* p : ft_children(tree, w, "phone", k_rec_kind)) {
      onebest_rec r;
      get_private_value("gwpp", p, &r.gwpp);
      get_private_attr_text("content", p, &r.content);
      get_private_value("beg_pos", p, &r.beg_pos);
      get_private_value("end_pos", p, &r.end_pos);
      input_.onebest_phonemes.push_back(std::move(r));
    }
  }
  return 0;
}

// ---- tf-idf -----------------------------------------------------------------------------------

int eftr_freetxt_factory::gen_tfidf() {
  // A word's weight is its count over the number of words, times its idf; a word the table lacks,
  // or a missing table, counts as 2.0. In an answer of 4 words, one that occurs twice without an
  // idf entry gets 2.0 * 2 / 4 = 1.0.
  sres::cost_weight_res_i* idf_res = input_.res.idf;
  auto idf = [idf_res](const std::string& w) {
    const auto* item = idf_res ? static_cast<const sres::cost_weight_item*>(idf_res->item_by_key(w.c_str())) : nullptr;
    return item ? item->weight : 2.0f;
  };
  std::map<std::string, int> all;
  std::size_t total = 0;
  std::vector<std::map<std::string, int>> per;
  for (const word_list& answer : input_.answers) {
    std::map<std::string, int> c;
    for (const std::string& w : answer) {
      ++c[w];
      ++all[w];
    }
    total += answer.size();
    per.push_back(std::move(c));
  }
  for (std::size_t i = 0; i < per.size(); ++i) {
    std::map<std::string, float> weights;
    float sum = 0.0f;
    // An empty answer makes n 0, but its map is empty as well, so the division is not reached. It
    // gets an empty table and the norm 0, which keeps the tables in step with the answers.
    const float n = static_cast<float>(input_.answers[i].size());
    for (const auto& [w, c] : per[i]) {
      const float weight = idf(w) * static_cast<float>(c) / n;
      weights[w] = weight;
      sum += weight;
    }
    input_.answer_tfidf.push_back(std::move(weights));
    input_.tfidf_norms.push_back(sum);
  }
  float sum = 0.0f;
  for (const auto& [w, c] : all) {
    // Here the answers count as one text: a word found twice among 4 words and once among 6 gets 3
    // / 10 * idf. With no answers total is 0, but the loop has nothing to visit.
    const float weight = static_cast<float>(c) / static_cast<float>(total) * idf(w);
    input_.all_tfidf[w] = weight;
    sum += weight;
  }
  // The overall norm goes in last, after one norm per answer: with two answers, places 0 and 1 are
  // theirs and place 2 is the sum over all. A reader finds it at the index equal to the number of
  // answers.
  input_.tfidf_norms.push_back(sum);
  return 0;
}

// Hands out a new factory through its base type. No pointer to it is kept here, so its lifetime is
// up to the caller.
eftr_calc_factory* make_freetxt_factory() { return new eftr_freetxt_factory("eftr_freetxt_factory"); }

}  // namespace eftr
