/*
 * Creates calculators from a name catalogue and turns the paper and the recognition tree into the
 * flat lists those calculators read. produce builds the calculators once, and warm_data then fills
 * input_ for the current node and hands it to the level bases. The lists are appended to, so
 * reset_all has to empty them between nodes. Records refer to one another by list index, which
 * makes the order of insertion part of the data.
 */
#include "engine/features/fixtxt/fixtxt_factory.h"

#include <xercesc/dom/DOMElement.hpp>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/pools/network_evidence.h"
#include "engine/features/featextract/generator.h"
#include "engine/features/fixtxt/fixtxt_abnormal.h"
#include "engine/features/fixtxt/fixtxt_ctc.h"
#include "engine/features/fixtxt/fixtxt_duration.h"
#include "engine/features/fixtxt/fixtxt_fluency.h"
#include "engine/features/fixtxt/fixtxt_posterior.h"
#include "engine/features/fixtxt/fixtxt_ratios.h"
#include "engine/features/fixtxt/fixtxt_scores.h"
#include "engine/features/fixtxt/fixtxt_stats.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace eftr {

namespace {

// Paper lookups filter on the paper kind, while walks of the recognition tree use the node kind;
// the two constants keep these calls apart.
constexpr int k_paper = paper_info_mgr_i::kind_paper;
constexpr int k_any = paper_info_mgr_i::kind_node;

int not_found() { return scom::ret_code(scom::ec::data_not_found); }
int fail() { return scom::ret_code(scom::ec::fail); }

using maker = std::function<calculator_i*(const char*)>;

// T needs a constructor that takes a name. The requested name is passed on, so one class can serve
// several rows, as fixtxt_abnormal_feature does for "sing" and "hum".
template <class T>
maker make() {
  return [](const char* name) -> calculator_i* { return new T(name); };
}

// Every name the factory knows, with its maker.
const std::vector<std::pair<const char*, maker>>& catalogue() {
  // Built on the first call and shared by all factories afterwards. The search takes the first
  // match, so a second row with the same name would never be reached. The base rows ignore the
  // name because their constructors take none.
  static const std::vector<std::pair<const char*, maker>> rows = {
      {"fixtxt_calculator_base", [](const char*) -> calculator_i* { return new fixtxt_calculator_base(); }},
      {"fixtxt_phone_base", [](const char*) -> calculator_i* { return new fixtxt_phone_base(); }},
      {"fixtxt_syll_base", [](const char*) -> calculator_i* { return new fixtxt_syll_base(); }},
      {"fixtxt_word_base", [](const char*) -> calculator_i* { return new fixtxt_word_base(); }},
      {"fixtxt_sent_base", [](const char*) -> calculator_i* { return new fixtxt_sent_base(); }},
      {"time_len", make<fixtxt_time_len>()},
      {"time_len_con_fil", make<fixtxt_time_len_con_fil>()},
      {"rsp_time_len", make<fixtxt_rsp_time_len>()},
      {"time_len_dp_right", make<fixtxt_time_len_dp_right>()},
      {"delete_ratio", make<fixtxt_delete_ratio>()},
      {"delete_ratio_word", make<fixtxt_delete_ratio_word>()},
      {"insert_ratio", make<fixtxt_insert_ratio>()},
      {"filler_ratio", make<fixtxt_filler_ratio>()},
      {"speech_frm_ratio", make<fixtxt_speech_frm_ratio>()},
      {"sent_phone_err", make<fixtxt_weighted_ph_cnt_ratio>()},
      {"all_phone_err", make<fixtxt_weighted_ph_cnt_ratio>()},
      {"sent_ym_err", make<fixtxt_weighted_ym_cnt_ratio>()},
      {"all_ym_err", make<fixtxt_weighted_ym_cnt_ratio>()},
      {"realback", make<fixtxt_readback>()},
      {"ros", make<fixtxt_ros>()},
      {"integrity", make<fixtxt_spec_integ>()},
      {"short_phone_rate", make<fixtxt_short_phone_rate>()},
      {"right_ratio", make<fixtxt_right_ratio>()},
      {"correct_phone_ratio", make<fixtxt_correct_phone_ratio>()},
      {"gwpp_bad_ratio", make<fixtxt_gwpp_bad_ratio>()},
      {"gwpp_good_ratio", make<fixtxt_gwpp_good_ratio>()},
      {"correct_word_ratio", make<fixtxt_correct_word_ratio>()},
      {"likelihood", make<fixtxt_likelihood>()},
      {"nlikelihood", make<fixtxt_nlikelihood>()},
      {"std_paper_word_cnt", make<fixtxt_std_paper_word_cnt>()},
      // Duration models, posteriors, word and sentence scores, fluency and abnormal reading.
      {"time_gauss", make<fixtxt_time_gauss>()},
      {"rsp_time_gauss", make<fixtxt_time_gauss>()},
      {"word_dur", make<fixtxt_word_dur>()},
      {"long_ph_ratio", make<fixtxt_long_ph_ratio>()},
      {"weighted_avg_gppp", make<fixtxt_weighted_avg_gppp>()},
      {"rsp_gwpp", make<fixtxt_weighted_avg_gppp>()},
      {"weighted_avg_fgppp", make<fixtxt_weighted_avg_fgppp>()},
      {"weighted_avg_tgppp", make<fixtxt_weighted_avg_tgppp>()},
      {"weighted_frm_avg_like", make<fixtxt_weighted_frm_avg_like>()},
      {"single_phone_gppp", make<fixtxt_single_phone_gppp>()},
      {"gppp", make<fixtxt_gppp>()},
      {"sing", make<fixtxt_abnormal_feature>()},
      {"dialect", make<fixtxt_abnormal_feature>()},
      {"speak_chinese", make<fixtxt_abnormal_feature>()},
      {"hum", make<fixtxt_abnormal_feature>()},
      {"common_speech", make<fixtxt_abnormal_feature>()},
      {"fluency", make<fixtxt_spec_sent_flu>()},
      {"correct_value", make<fixtxt_correct_value>()},
      {"sent_accuracy", make<fixtxt_sent_accuracy>()},
      {"sent_fluency", make<fixtxt_sent_fluency>()},
      {"accuracy", make<fixtxt_spec_accuracy>()},
      {"word_accuracy", make<fixtxt_word_accuracy>()},
      {"word_accuracy_rule", make<fixtxt_word_accuracy_rule>()},
      {"word_standard", make<fixtxt_word_standard>()},
      {"nat_word_ratio", make<fixtxt_nat_word_ratio>()},
      {"chi_word_ratio", make<fixtxt_chi_word_ratio>()},
      {"rm_sentside_cnt", make<fixtxt_rm_sentside_cnt>()},
      {"sent_standard", make<fixtxt_sent_standard>()},
      {"sent_dur", make<fixtxt_sent_dur>()},
      {"sent_nat_ratio", make<fixtxt_sent_nat_ratio>()},
      {"sent_chi_ratio", make<fixtxt_sent_chi_ratio>()},
      {"sent_improper_cnt", make<fixtxt_sent_improper_cnt>()},
      {"sent_word_cnt", make<fixtxt_sent_word_cnt>()},
      {"sent_del_word_cnt", make<fixtxt_sent_del_word_cnt>()},
      {"sent_improper_score", make<fixtxt_sent_improper_score>()},
      {"sent_speeking_speed", make<fixtxt_sent_speeking_speed>()},
      {"sent_frame", make<fixtxt_sent_frame>()},
      {"sent_insert_frame", make<fixtxt_sent_insert_frame>()},
      {"syll_accuracy", make<fixtxt_word_accuracy>()},
      {"syll_accuracy_rule", make<fixtxt_word_accuracy_rule>()},
      {"long_sil_ratio", make<fixtxt_long_sil_ratio>()},
      {"sil_len", make<fixtxt_sil_len>()},
      {"word_gwpp", make<fixtxt_word_gwpp>()},
      {"high_level_nat", make<fixtxt_high_level_nat>()},
      {"high_level_chi", make<fixtxt_high_level_chi>()},
      {"ctc_gop", make<fixtxt_ctc_gop>()},
      {"ctc_gop_min", make<fixtxt_ctc_gop_min>()},
      {"ctc_letter_gop_min", make<fixtxt_ctc_letter_gop_min>()},
      {"ctc_heard_ratio", make<fixtxt_ctc_heard_ratio>()},
      {"ctc_inserted_cnt", make<fixtxt_ctc_inserted_cnt>()},
      {"ctc_word_loss", make<fixtxt_ctc_word_loss>()},
      {"ctc_substituted_loss", make<fixtxt_ctc_substituted_loss>()},
      {"ctc_deleted_loss", make<fixtxt_ctc_deleted_loss>()},
      {"ctc_inserted_ratio", make<fixtxt_ctc_inserted_ratio>()},
      {"ctc_foreign_ratio", make<fixtxt_ctc_foreign_ratio>()},
      {"ctc_ear_lead", make<fixtxt_ctc_ear_lead>()},
      {"ear_read_loss", make<fixtxt_ear_read_loss>()},
  };
  return rows;
}

// The position here is also the slot in bases_, and produce casts each result to
// fixtxt_level_base, so only names whose class derives from it belong in this list.
constexpr const char* k_base_names[4] = {"fixtxt_phone_base", "fixtxt_syll_base", "fixtxt_word_base",
                                         "fixtxt_sent_base"};

template <class T>
void read_value(DOMElement* node, const char* name, T* out) {
  get_private_value(name, node, out);  // a missing attribute keeps the initial value
}

void read_text(DOMElement* node, const char* name, std::string* out) { get_private_attr_text(name, node, out); }

// Sum of the track over [beg, end), only positions inside it.
std::int32_t magnitude_of(const std::vector<std::int32_t>* track, std::int32_t beg, std::int32_t end) {
  // An empty or reversed stretch, or an absent track, sums to 0.
  if (!track || end <= beg) return 0;
  std::int64_t sum = 0;
  // A stretch running past the track is cut at its end: [90, 120) over 100 values sums positions
  // 90 to 99. A negative beginning is raised to 0 in the loop below.
  const std::int64_t last = std::min<std::int64_t>(end, static_cast<std::int64_t>(track->size()));
  for (std::int64_t i = beg < 0 ? 0 : beg; i < last; ++i) sum += (*track)[static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(sum);
}

// The blank-separated words of a text.
std::int32_t count_words(const std::string& text) {
  std::int32_t n = 0;
  bool in_word = false;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t';
    // Adds 1 only at the first character of a word, so runs of blanks and blanks at either end
    // count nothing: " a  b " gives 2.
    n += !blank && !in_word;
    in_word = !blank;
  }
  return n;
}

// The children of parent at level (kind 0), in order; none when the level is not below it.
std::vector<DOMElement*> children_at(paper_info_mgr_i* tree, DOMElement* parent, const char* level) {
  std::vector<DOMElement*> out;
  // The parent is passed to every step as the bound of the walk, so that it does not run on into
  // the parent's siblings.
  for (DOMElement* n = tree->first_at_level(parent, level, k_any); n; n = tree->next_of_kind(n, k_any, parent))
    out.push_back(n);
  return out;
}

}  // namespace

eftr_fixtxt_factory::eftr_fixtxt_factory(const char* name) { set_factory_name(name); }

// clear runs in the destructor body, while input_ and bases_, whose objects the name map points
// to, still exist.
eftr_fixtxt_factory::~eftr_fixtxt_factory() { clear(); }

calculator_i* eftr_fixtxt_factory::create(const char* name) {
  if (!name) return nullptr;
  // The comparison is exact and case-sensitive. Each match allocates a new calculator that the
  // caller must take over, as produce does with bases_.
  for (const auto& [n, make_one] : catalogue())
    if (std::strcmp(n, name) == 0) return make_one ? make_one(name) : nullptr;
  return nullptr;
}

std::vector<std::string> eftr_fixtxt_factory::names() {
  std::vector<std::string> out;
  for (const auto& row : catalogue()) out.emplace_back(row.first);
  return out;
}

int eftr_fixtxt_factory::produce(const char* names) {
  // The listed calculators are produced first and the four bases are then entered in the same map,
  // where the others can find them as peers.
  eftr_calc_factory::produce(names);
  for (int i = 0; i < 4; ++i) {
    calculator_i* made = create(k_base_names[i]);
    if (!made) {
      log_error("eftr_fixtxt_factory::produce cannot produce \"%s\"!", k_base_names[i]);
      return -1;
    }
    // bases_ owns the object and the map only borrows it. On a repeated produce this line frees
    // the earlier calculator, so the map entry must be replaced straight after.
    bases_[i].reset(static_cast<fixtxt_level_base*>(made));
    map_[k_base_names[i]] = made;
    made->set_peers(&map_);
  }
  return 0;
}

void eftr_fixtxt_factory::reset_all() {
  // gen_std_word and gen_onebest_tree append without clearing; if this were left out, the next
  // node's records would follow the previous node's and every count would include both.
  input_.clear_lists();
  eftr_calc_factory::reset_all();
}

int eftr_fixtxt_factory::warm_data() {
  // Any non-zero code ends the preparation at once, before the context values are taken over and
  // the bases are reset.
  if (const int rc = gen_std_word()) {
    log_error("eftr::eftr_fixtxt_factory::warm_data::gen_std_word --> \"gen paper words failed!\"");
    return rc;
  }
  if (const int rc = gen_onebest_tree()) {
    log_error("eftr::eftr_fixtxt_factory::warm_data::gen_onebest_tree --> \"gen onebest tree failed!\"");
    return rc;
  }
  if (context_) {
    // Copied again for every node, since they come from the context. The duration calculators
    // reach their models through time_gauss.
    input_.time_gauss = context_->time_gauss;
    input_.hmm_rej = context_->hmm_rej;
    input_.error_list_rej = context_->error_list_rej;
    input_.pca_content = context_->pca_content;
    input_.cost_phone_weight = context_->cost_phone_weight;
    input_.stopwords_rej = context_->stopwords_rej;
  }
  for (const char* name : k_base_names) {
    calculator_i* base = find(name);
    // A base is absent from the map when produce has not run or failed part way; it is passed
    // over.
    if (!base) continue;
    // The bases stand outside the product list, so they are reset here for each node, once the
    // lists they work on are complete.
    base->reset();
    base->set_input(&input_);
  }
  return 0;
}

int eftr_fixtxt_factory::gen_std_word() {
  paper_info_mgr_i* paper = context_ ? context_->paper : nullptr;
  DOMElement* root = context_ ? context_->paper_root : nullptr;
  if (!paper || !root) {
    log_error("eftr_fixtxt_factory::gen_std_word std_paper or proc_node is NULL!");
    return not_found();
  }
  // The key is the pair of pointers, not the paper's contents, so reuse is right only while that
  // paper stays unchanged. A hit appends the kept words without touching the tree.
  if (paper == std_words_paper_ && root == std_words_root_) {
    input_.std_words.insert(input_.std_words.end(), std_words_read_.begin(), std_words_read_.end());
    return 0;
  }
  char tag[128] = {};
  paper->get_node_name(root, tag, sizeof tag);
  DOMElement* node = nullptr;
  // The root's tag decides where the words are sought. Chapters and sentences try a node named
  // "content" and then "content_cn"; word papers have just the one name, "word".
  if (std::strcmp(tag, "read_chapter") == 0 || std::strcmp(tag, "read_sentence") == 0) {
    node = paper->find_by_content(root, "node", "node_name", "content", k_paper);
    if (!node) node = paper->find_by_content(root, "node", "node_name", "content_cn", k_paper);
  } else if (std::strcmp(tag, "read_word") == 0) {
    node = paper->find_by_content(root, "node", "node_name", "word", k_paper);
  } else if (std::strcmp(tag, "free_choice") == 0 || std::strcmp(tag, "choices") == 0 ||
             std::strcmp(tag, "topic") == 0) {
    // These paper types succeed without adding standard words. Calculators that divide by the word
    // count must therefore cope with an empty list, as fixtxt_correct_value does.
    return 0;
  } else {
    log_error("eftr_fixtxt_factory::gen_std_word unsupport root name [%s]!", tag);
    return fail();
  }
  // Returning before the clear below keeps the previously read words together with the pointers
  // that identify them.
  if (!node) return not_found();
  std_words_read_.clear();
  // Each word's attributes are read into a fresh record, so an attribute that is missing leaves
  // the record's initial value and not the previous word's.
  for (DOMElement* w = paper->first_at_level(node, "word", k_paper); w; w = paper->next_of_kind(w, k_paper, node)) {
    std_word_rec rec;
    read_text(w, "content", &rec.content);
    read_value(w, "global_index", &rec.global_index);
    read_value(w, "sent_index", &rec.sent_index);
    std_words_read_.push_back(std::move(rec));
  }
  // The key is stored after the list has been filled, so a later match finds the whole paper.
  std_words_paper_ = paper;
  std_words_root_ = root;
  // Copied rather than moved, because std_words_read_ has to survive for the next node of the same
  // paper.
  input_.std_words.insert(input_.std_words.end(), std_words_read_.begin(), std_words_read_.end());
  return 0;
}

void eftr_fixtxt_factory::read_common(paper_info_mgr_i*, DOMElement* node, std::string* content, std::int32_t* beg,
                                      std::int32_t* end, std::uint32_t* duration, std::int32_t* magnitude) {
  // beg and end must hold usable values on entry, since a missing attribute leaves them as they
  // are. With 120 and 150 the duration is 30, the end being exclusive.
  read_text(node, "content", content);
  read_value(node, "beg_pos", beg);
  read_value(node, "end_pos", end);
  // An end before the beginning is no stretch of time.
  *duration = *end > *beg ? static_cast<std::uint32_t>(*end - *beg) : 0u;
  // Callers that want no amplitude sum pass null. The positions index the amplitude track
  // directly, so both must use the same unit.
  if (magnitude) *magnitude = magnitude_of(context_ ? context_->amplitude : nullptr, *beg, *end);
}

// Walks sentence, word, syllable and phone in nested loops and appends one record for each to its
// list. A parent notes the list size as its first-child index before its children are added and
// counts them as they come, so first index plus count describes an unbroken range.
int eftr_fixtxt_factory::gen_onebest_tree() {
  paper_info_mgr_i* rec = context_ ? context_->rec_tree : nullptr;
  DOMElement* r = context_ ? context_->current_node : nullptr;
  if (!rec || !r) {
    log_error("eftr_fixtxt_factory::gen_onebest_tree rec_paper or proc_node is NULL!");
    return not_found();
  }
  std::vector<DOMElement*> sentences = children_at(rec, r, "sentence");
  // With no sentence below it, the current node acts as the sentence. For a syllable node the same
  // substitution follows at word and syllable level, giving one record of each with the phones
  // below.
  if (sentences.empty()) sentences.push_back(r);
  for (DOMElement* s : sentences) {
    sent_rec st;
    // The size before insertion is the index this record will get. It stays right because nothing
    // else is pushed to that list before the record itself.
    st.sent_no = static_cast<std::int32_t>(input_.sents.size());
    st.first_word = static_cast<std::int32_t>(input_.words.size());
    st.first_syll = static_cast<std::int32_t>(input_.sylls.size());
    // No amplitude sum is made for a sentence.
    read_common(rec, s, &st.content, &st.beg_pos, &st.end_pos, &st.duration, nullptr);
    read_value(s, "global_index", &st.global_index);
    std::vector<DOMElement*> words = children_at(rec, s, "word");
    // Only the current node may take the place of its own words; a sentence found below it may
    // stay empty, with a word count of 0.
    if (words.empty() && s == r) words.push_back(r);
    for (DOMElement* w : words) {
      // The speech network's word heard beside the paper's (no units of the alignment): its
      // count is the paper words' "ctc_inserted_cnt", the word statistics stay the alignment's.
      std::string heard_outcome;
      // The current node is exempt from this test, so a node that is itself a word yields a record
      // whatever its outcome.
      if (w != r) read_text(w, "ctc_outcome", &heard_outcome);
      // Skipped before any counter or index is touched, so the sentence's words stay contiguous in
      // input_.words.
      if (heard_outcome == "inserted") continue;
      ++st.word_cnt;
      word_rec wr;
      wr.word_no = static_cast<std::int32_t>(input_.words.size());
      wr.sent_no = st.sent_no;
      wr.first_syll = static_cast<std::int32_t>(input_.sylls.size());
      // Taken before the syllable loop; the phones of all the word's syllables follow from here,
      // which lets duration_measure_of address them with phone_cnt alone.
      wr.first_phone = static_cast<std::int32_t>(input_.phones.size());
      read_common(rec, w, &wr.content, &wr.beg_pos, &wr.end_pos, &wr.duration, &wr.magnitude);
      read_value(w, "property", &wr.property);
      read_value(w, "global_index", &wr.global_index);
      read_value(w, "sent_index", &wr.sent_index);
      read_value(w, "dp_message", &wr.dp_message);
      // Has to come after the plain "dp_message": read_value leaves the value alone when the
      // attribute is missing, so this one overrides only where it is present.
      read_value(w, netev::k_align_code_attr, &wr.dp_message);  // the alignment's, where the network's differs
      // phone_count is the attribute as written in the tree, while phone_cnt further down is
      // counted from the phones actually found.
      read_value(w, "phone_count", &wr.phone_count);
      read_value(w, "likelihood", &wr.likelihood);
      float word_gwpp = 0.0f;
      read_value(w, "gwpp", &word_gwpp);
      get_private_attr_data("score_eftr", w, &wr.score_eftr);
      std::string outcome;
      read_text(w, "ctc_outcome", &outcome);
      // Outcome texts are turned into codes once here, so calculators compare numbers.
      wr.ctc_outcome = ctc_outcome_code(outcome.c_str());
      read_value(w, "ctc_gop", &wr.ctc_gop);
      read_value(w, "ctc_letter_gop_min", &wr.ctc_letter_gop_min);
      read_value(w, "ctc_inserted_cnt", &wr.ctc_inserted_cnt);
      read_value(w, "ctc_heard_longer", &wr.ctc_heard_longer);
      read_value(w, "ear_judge_lead", &wr.ear_judge_lead);
      std::string heard;
      read_text(w, "ctc_heard", &heard);
      // Only the number of heard words is kept, not the text.
      wr.ctc_heard_cnt = count_words(heard);
      std::string ear_call;
      read_text(w, "ear_call", &ear_call);
      wr.ear_call = ear_call_code(ear_call.c_str());
      std::vector<DOMElement*> sylls = children_at(rec, w, "syll");
      // As with words, only the current node can act as its own syllable.
      if (sylls.empty() && w == r) sylls.push_back(r);
      // Collects the phones' gwpp. The word's own value is added to it and the sum is divided by
      // the phone count: -1 for the word with phones of -2 and -3 gives -6 / 2 = -3.
      float phone_gwpp = 0.0f;
      for (DOMElement* y : sylls) {
        ++wr.syll_cnt;
        // Syllables are counted for the word and the sentence alike; phones are counted for the
        // word and the syllable.
        ++st.syll_cnt;
        syll_rec yr;
        yr.syll_no = static_cast<std::int32_t>(input_.sylls.size());
        yr.word_no = wr.word_no;
        yr.sent_no = st.sent_no;
        // Must be read before the phone loop, which enlarges the list.
        yr.first_phone = static_cast<std::int32_t>(input_.phones.size());
        read_common(rec, y, &yr.content, &yr.beg_pos, &yr.end_pos, &yr.duration, &yr.magnitude);
        read_value(y, "global_index", &yr.global_index);
        read_value(y, "word_index", &yr.word_index);
        read_value(y, "dp_message", &yr.dp_message);
        for (DOMElement* p : children_at(rec, y, "phone")) {
          ++wr.phone_cnt;
          ++yr.phone_cnt;
          phone_rec pr;
          pr.phone_no = static_cast<std::int32_t>(input_.phones.size());
          // A phone points back to its word and syllable by index; both numbers were fixed before
          // those records were stored.
          pr.word_no = wr.word_no;
          pr.syll_no = yr.syll_no;
          read_common(rec, p, &pr.content, &pr.beg_pos, &pr.end_pos, &pr.duration, &pr.magnitude);
          read_value(p, "global_index", &pr.global_index);
          read_value(p, "word_index", &pr.word_index);
          read_value(p, "dp_message", &pr.dp_message);
          read_value(p, "phone_dp_message", &pr.phone_dp_message);
          read_value(p, "likelihood", &pr.likelihood);
          read_value(p, "nat_likelihood", &pr.nat_likelihood);
          read_value(p, "chi_likelihood", &pr.chi_likelihood);
          read_value(p, "eng_likelihood", &pr.eng_likelihood);
          read_value(p, "abn_sing_like", &pr.abn_sing_like);
          read_value(p, "abn_dialect_like", &pr.abn_dialect_like);
          read_value(p, "abn_speakcn_like", &pr.abn_speakcn_like);
          read_value(p, "abn_hum_like", &pr.abn_hum_like);
          read_value(p, "abn_common_like", &pr.abn_common_like);
          read_value(p, "gwpp", &pr.gwpp);
          read_value(p, "tgpp", &pr.tgpp);
          read_value(p, "is_yun", &pr.is_yun);
          read_value(p, "is_first_sent_phone", &pr.is_first_sent_phone);
          read_value(p, "is_end_sent_phone", &pr.is_end_sent_phone);
          // Added before the record is moved into the list on the next line.
          phone_gwpp += pr.gwpp;
          input_.phones.push_back(std::move(pr));
        }
        // Stored after its phones, when phone_cnt is final; a copy pushed earlier would keep a
        // count of 0.
        input_.sylls.push_back(std::move(yr));
      }
      // A word without phones keeps its own value rather than dividing by zero.
      wr.gwpp = wr.phone_cnt > 0 ? (word_gwpp + phone_gwpp) / static_cast<float>(wr.phone_cnt) : word_gwpp;
      // The word goes in once its syllable and phone counts and its gwpp are settled, for the same
      // reason.
      input_.words.push_back(std::move(wr));
    }
    input_.sents.push_back(std::move(st));
  }
  return 0;
}

// Both makers build the same class and differ in the factory name alone; the caller receives
// ownership of the new object.
eftr_calc_factory* make_fixtxt_factory() { return new eftr_fixtxt_factory("eftr_fixtxt_factory"); }
eftr_calc_factory* make_fixtxt_respl_factory() { return new eftr_fixtxt_factory("eftr_fixtxt_respl_factory"); }

}  // namespace eftr
