#include "engine/decode/decinvoke/cfghelper_decinvoke.h"

#include "engine/decode/decinvoke/submod_factory.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// The shortest text that reads back as exactly v.
template <class T>
std::string exact_text(T v) {
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

// The text's number, or keep when it is empty (a rule has already refused what is not a number,
// and a count's rule what is not a whole number).
double number_or(const std::string& text, double keep) { return text.empty() ? keep : std::strtod(text.c_str(), nullptr); }
std::int64_t count_or(const std::string& text, std::int64_t keep) {
  std::int64_t n = keep;
  return text.empty() || !cfg_whole_number(text, &n) ? keep : n;
}

constexpr double k_int_max = std::numeric_limits<int>::max();

}  // namespace

std::vector<std::string> decinvoke_submodule_names(std::initializer_list<const char*> extra) {
  return cfg_row_names(decinvoke::submod_rows().rows, extra);
}

void decinvoke_ctc_load_vars::register_keys(cfg_keys k) {
  const decinvoke_ctc_load_vars d;
  k.add_optional("chunk_frames", &chunk_frames, d.chunk_frames,
                 "the frames (20 ms each) of a window a long answer's whole pass is cut into")
      .at_least(1);
  k.add_optional("context_frames", &context_frames, d.context_frames,
                 "the frames of the answer a window runs with on either side, their posteriors dropped")
      .at_least(0);
  k.add_optional("staged_copy", &staged_copy, d.staged_copy,
                 "the weights are read through their staged copy in the user's cache, written at the first load "
                 "(else staged in memory at every load)");
}

void decinvoke_ctc_judge_vars::register_keys(cfg_keys k) {
  const decinvoke_ctc_judge_vars d;
  k.add_optional("single_words", &single_words, d.single_words,
                 "a paper of one word is judged as read, in a learner's accent or as another word over the whole answer");
  k.add_optional("other_margin", &other_margin, d.other_margin,
                 "the log-likelihood another word must win by over the paper word and its accented forms")
      .within(-100, 100);
  k.add_optional("extra_word_cost", &extra_word_cost, d.extra_word_cost,
                 "the log-likelihood a rival of several words pays for each word past its first")
      .within(0, 100);
  k.add_optional("read_margin", &read_margin, d.read_margin,
                 "a word whose best rival leads it by at most this log-likelihood counts as heard as itself")
      .within(-1000, 100);
  k.add_optional("rules_res", &rules_res, d.rules_res, "the learner's phone changes (cost weights) in the package")
      .plain_name();
  k.add_optional("dict_res", &dict_res, d.dict_res, "the dictionary the other words come from").plain_name();
  k.add_optional("searched", &searched, d.searched, "the free search's hypotheses held against the paper word")
      .within(0, 64);
  k.add_optional("phone_ear", &phone_ear, d.phone_ear,
                 "the phone ear's lead over its free reading, with half the letters' margin, decides another word");
  k.add_optional("ear_margin", &ear_margin, d.ear_margin,
                 "the lead below which the phone ear's call is another word (its negative)")
      .within(0, 200);
  k.add_optional("transfer_res", &transfer_res, d.transfer_res,
                 "the learner's phone changes (cost weights) in the package")
      .plain_name();
}

void decinvoke_ctc_phone_vars::register_keys(cfg_keys k) {
  const decinvoke_ctc_phone_vars d;
  k.add_optional("marks", &marks, d.marks,
                 "the phone ear judges the paper's phones on the network's pass: the syllables' phone marks are its "
                 "confident marks (what the phone sounded like as the phone's first best), not the aligner's goodness");
  k.add_optional("accent_words", &accent_words, d.accent_words,
                 "with marks: a word the letters heard as another word whose paper phones the ear finds all within "
                 "mark_gop of the best path is read in an accent (code 0), not misread");
  k.add_optional("head", &head, d.head, "the phone ear's head file (below the engine home when relative)").not_empty();
  k.add_optional("mark_gop", &mark_gop, d.mark_gop,
                 "a phone is marked when another phone fits its frames better by this many nats or more")
      .within(0, 100);
}

void decinvoke_ctc_beam_vars::register_keys(cfg_keys k) {
  const ctc::beam_options d;
  k.add_optional("beam", &beam, exact_text(d.beam), "the prefixes kept a frame").within(1, k_int_max).whole();
  k.add_optional("nbest", &nbest, exact_text(d.nbest), "the hypotheses returned (at most beam)")
      .within(1, k_int_max)
      .whole();
  k.add_optional("token_floor", &token_floor, exact_text(d.token_floor),
                 "a frame's tokens more than this below its best are not tried (natural log)")
      .at_least(0);
  k.add_optional("lm_weight", &lm_weight, exact_text(d.lm_weight),
                 "times the natural log of a word's language-model probability")
      .at_least(0);
  k.add_optional("word_bonus", &word_bonus, exact_text(d.word_bonus), "the natural-log bonus a word").within(-100, 100);
  k.add_optional("join_cost", &join_cost, exact_text(d.join_cost),
                 "a word ending where the network heard no word delimiter (natural log)")
      .at_least(0);
  k.add_optional("unknown_log10", &unknown_log10, exact_text(d.unknown_log10),
                 "the log10 probability of a word the language model does not know")
      .within(-1000, 0);
  k.add_optional("posterior_scale", &posterior_scale, exact_text(d.posterior_scale),
                 "the hypotheses' scores are scaled by this before their weights")
      .at_least(0);
  k.add_optional("max_nodes", &max_nodes, exact_text(d.max_nodes), "the bound of the prefix store (about 40 bytes a node)")
      .at_least(1)
      .whole();
}

ctc::beam_options decinvoke_ctc_beam_vars::options() const {
  ctc::beam_options o;
  o.beam = static_cast<int>(count_or(beam, o.beam));
  o.nbest = static_cast<int>(count_or(nbest, o.nbest));
  o.token_floor = number_or(token_floor, o.token_floor);
  o.lm_weight = number_or(lm_weight, o.lm_weight);
  o.word_bonus = number_or(word_bonus, o.word_bonus);
  o.join_cost = number_or(join_cost, o.join_cost);
  o.unknown_log10 = number_or(unknown_log10, o.unknown_log10);
  o.posterior_scale = number_or(posterior_scale, o.posterior_scale);
  o.max_nodes = count_or(max_nodes, o.max_nodes);
  return o;
}

void decinvoke_ctc_evidence_vars::register_keys(cfg_keys k) {
  const ctc::evidence_options d;
  k.add_optional("near_spelling", &near_spelling, d.near_spelling,
                 "a heard word a letter longer or shorter than the paper's counts as matched");
  k.add_optional("near_min_letters", &near_min_letters, d.near_min_letters,
                 "... when both words have at least this many letters")
      .at_least(1);
  k.add_optional("near_replace_min_letters", &near_replace_min_letters, d.near_replace_min_letters,
                 "a heard word with one letter replaced counts as matched when both are this long")
      .at_least(1);
  k.add_optional("substitution_gop", &substitution_gop, exact_text(d.substitution_gop),
                 "a word heard as another counts as matched when its forced letters fit its span this well or "
                 "better a frame against the free letters (above 0: never)")
      .within(-1000, 1000);
  k.add_optional("run_together_gop", &run_together_gop, exact_text(d.run_together_gop),
                 "the words of one heard word run over several paper words each count as heard when their "
                 "forced letters fit their own spans this well or better (above 0: never)")
      .within(-1000, 1000);
  k.add_optional("join_breaks", &join_breaks, d.join_breaks,
                 "heard words split or joined otherwise than the paper's (\"to day\", \"today\") count as matched");
  k.add_optional("direct_bytes", &direct_bytes, exact_text(d.bounds.direct_bytes),
                 "the forced alignment's memory held at once (bytes; a longer answer keeps only checkpoints)")
      .at_least(1)
      .whole();
  k.add_optional("max_cells", &max_cells, exact_text(d.bounds.max_cells),
                 "an answer's frames times the paper's letter states past which it is not aligned")
      .at_least(1)
      .whole();
}

ctc::evidence_options decinvoke_ctc_evidence_vars::options() const {
  ctc::evidence_options o;
  o.near_spelling = near_spelling;
  o.join_breaks = join_breaks;
  o.near_min_letters = near_min_letters;
  o.near_replace_min_letters = near_replace_min_letters;
  o.substitution_gop = number_or(substitution_gop, o.substitution_gop);
  o.run_together_gop = number_or(run_together_gop, o.run_together_gop);
  o.bounds.direct_bytes = static_cast<std::size_t>(count_or(direct_bytes, static_cast<std::int64_t>(o.bounds.direct_bytes)));
  o.bounds.max_cells = static_cast<std::size_t>(count_or(max_cells, static_cast<std::int64_t>(o.bounds.max_cells)));
  return o;
}

cfghelper_decinvoke::cfghelper_decinvoke() {
  module_name = "decinvoke";
  online_fa_params.names = {"on_1st_fa", "on_2nd_fa"};
  offline_fa_params.names = {"off_1stfa_before_adp", "off_1stfa_after_adp", "off_2ndfa_after_adp"};
  online_rec_params.names = {"on_1st_rec", "on_2nd_rec"};
  offline_rec_params.names = {"off_1strec_before_adp", "off_1strec_after_adp", "off_2ndrec_after_adp"};
}

namespace {

// An instance group's records with their sections (each instance's own top-level section), the
// table rebuilt first; in byte order of the names.
template <class R, std::size_t N>
std::vector<std::pair<std::string, R*>> instances_of(decinvoke_instance_group<R, N>& group) {
  group.rebuild();
  std::vector<std::pair<std::string, R*>> out;
  for (const auto& [name, record] : group.table) out.emplace_back(name, record);
  return out;
}

// The group's instance names, separated by '|'.
template <class R, std::size_t N>
std::string owners_of(const decinvoke_instance_group<R, N>& group) {
  std::string names;
  for (const char* name : group.names) names += (names.empty() ? "" : "|") + std::string(name);
  return names;
}

// The group in its section, owned by its instances.
template <class R, std::size_t N>
void register_group(const cfg_keys& keys, const char* section, decinvoke_instance_group<R, N>& group) {
  keys.in(section).owned_by(owners_of(group)).add_group(&group.defaults, [&group] { return instances_of(group); });
}

}  // namespace

void cfghelper_decinvoke::register_keys(cfg_keys k) {
  const cfg_keys keys = k.with_reset(cfg_reset::numbers);
  sub_module.register_keys(keys.in("sub_module"));
  sub_module_res.register_keys(keys.in("sub_module").in("res"));
  sub_module_strategy.register_keys(keys.in("sub_module").in("strategy"));
  search.register_keys(keys.in("sub_module").in("search"));
  adp_attribute.register_keys(keys.in("adp").in("attribute").owned_by("adp"));
  adp_strategy.register_keys(keys.in("adp").in("strategy").owned_by("adp"));
  search_res.register_keys(keys.in("search").in("res").owned_by("search"));
  trc_strategy.register_keys(keys.in("trc").in("strategy").owned_by("trc"));
  sfr_strategy.register_keys(keys.in("sfr").in("strategy").owned_by("sfr"));
  slt_map_data.register_keys(keys.in("slt_map_data").owned_by("slt_map_data"));
  tone_evaluate.register_keys(keys.in("tone_evaluate").owned_by("tone_evaluate"));
  fa_strategy.register_keys(keys.in("fa_decoder_base").in("strategy"));
  fa_network.register_keys(keys.in("fa_decoder_base").in("network"));
  rec_strategy.register_keys(keys.in("rec_decoder_base").in("strategy"));
  rec_clr.register_keys(keys.in("rec_decoder_base").in("clr"));
  rec_cpr.register_keys(keys.in("rec_decoder_base").in("cpr"));
  auto_track.register_keys(keys.in("auto_track").owned_by("auto_track"));
  ctc.register_keys(keys.in("off_ctc_rec").owned_by("off_ctc_rec|trc"));  // trc hears with it too
  // A group's values are checked when one of its instances runs.
  register_group(keys, "online_fa", online_fa_params);
  register_group(keys, "offline_fa", offline_fa_params);
  register_group(keys, "online_rec", online_rec_params);
  register_group(keys, "offline_rec", offline_rec_params);
}
