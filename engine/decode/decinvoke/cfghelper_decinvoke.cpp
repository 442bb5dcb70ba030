/*
 * Binds the decoder's configuration keys to the fields that hold their values. Each option struct
 * registers its own keys with a default, a help text and, where needed, a range, and
 * cfghelper_decinvoke::register_keys hands each of its members the section and owner it lives
 * under. Aligner and recogniser instances are registered as groups: the constructor names the
 * instances, and the templates below derive both the owner list and the per-instance records from
 * those names.
 */
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"

#include "engine/decode/decinvoke/submod_factory.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

// The names are read from the submodule table's rows, so a new row there needs no second list
// here.
std::vector<std::string> decinvoke_submodule_names(std::initializer_list<const char*> extra) {
  return cfg_row_names(decinvoke::submod_rows().rows, extra);
}

void decinvoke_ctc_load_options::register_keys(cfg_keys k) {
  // A fresh object supplies the defaults, so they are written only in the struct's initialisers,
  // and values already changed in this object do not turn into defaults. The other option structs
  // here do the same.
  const decinvoke_ctc_load_options d;
  // At 20 ms a frame, a window of 500 frames covers 10 seconds.
  k.add_optional("chunk_frames", &chunk_frames, d.chunk_frames,
                 "the frames (20 ms each) of a window a long answer's whole pass is cut into")
      .at_least(1);
  // The context comes on both sides: a window of 500 with a context of 50 runs on up to 600 frames
  // and keeps the posteriors of 500. Zero is allowed and runs each window without its
  // surroundings.
  k.add_optional("context_frames", &context_frames, d.context_frames,
                 "the frames of the answer a window runs with on either side, their posteriors dropped")
      .at_least(0);
  k.add_optional("staged_copy", &staged_copy, d.staged_copy,
                 "the weights are read through their staged copy in the user's cache, written at the first load "
                 "(else staged in memory at every load)");
}

void decinvoke_ctc_judge_options::register_keys(cfg_keys k) {
  const decinvoke_ctc_judge_options d;
  k.add_optional("single_words", &single_words, d.single_words,
                 "a paper of one word is judged as read, in a learner's accent or as another word over the whole answer");
  // The key is flat although its field sits in the nested verdict options. Below zero a rival can
  // win while behind: by judge_word's test, at -2 one that trails by 1 is still called another
  // word.
  k.add_optional("other_margin", &verdict.other_margin, d.verdict.other_margin,
                 "the log-likelihood another word must win by over the paper word and its accented forms")
      .within(-100, 100);
  // The range starts at 0, so extra words can never earn a rival a bonus. At 4, a rival of three
  // words pays 8.
  k.add_optional("extra_word_cost", &verdict.extra_word_cost, d.verdict.extra_word_cost,
                 "the log-likelihood a rival of several words pays for each word past its first")
      .within(0, 100);
  // Zero or more forgives a rival's lead up to that size; below zero the word itself has to lead,
  // at -5 by 5 or more.
  k.add_optional("read_margin", &read_margin, d.read_margin,
                 "a word whose best rival leads it by at most this log-likelihood counts as heard as itself")
      .within(-1000, 100);
  k.add_optional("rules_res", &rules_res, d.rules_res, "the learner's phone changes (cost weights) in the package")
      .plain_name();
  k.add_optional("dict_res", &dict_res, d.dict_res, "the dictionary the other words come from").plain_name();
  // Zero takes no hypotheses from the free search.
  k.add_optional("searched", &searched, d.searched, "the free search's hypotheses held against the paper word")
      .within(0, 64);
  k.add_optional("phone_ear", &phone_ear, d.phone_ear,
                 "the phone ear's lead over its free reading, with half the letters' margin, decides another word");
  // Written as a positive size and used with its sign turned: 20 puts the limit at a lead of -20,
  // so a larger value calls fewer answers another word.
  k.add_optional("ear_margin", &ear_margin, d.ear_margin,
                 "the lead below which the phone ear's call is another word (its negative)")
      .within(0, 200);
  // A field of its own, apart from the phone options' key of the same name, so changing one leaves
  // the other as it was.
  k.add_optional("transfer_res", &transfer_res, d.transfer_res,
                 "the learner's phone changes (cost weights) in the package")
      .plain_name();
}

void decinvoke_ctc_phone_options::register_keys(cfg_keys k) {
  const decinvoke_ctc_phone_options d;
  // Several keys below work only with others: accent_words and accent_variants need marks, and
  // deleted_words needs accent_variants and so marks too. Registration does not check these ties.
  k.add_optional("marks", &marks, d.marks,
                 "the phone ear judges the paper's phones on the network's pass: the syllables' phone marks are its "
                 "confident marks (what the phone sounded like as the phone's first best), not the aligner's goodness");
  k.add_optional("accent_words", &accent_words, d.accent_words,
                 "with marks: a word the letters heard as another word whose paper phones the ear finds all within "
                 "mark_gop of the best path is read in an accent (code 0), not misread");
  // May be a path, so it is only required not to be empty, where the resource keys must be plain
  // names.
  k.add_optional("head", &head, d.head, "the phone ear's head file (below the engine home when relative)").not_empty();
  // Serves two decisions at once: raising it marks fewer phones and also lets more words pass
  // under accent_words as read in an accent.
  k.add_optional("mark_gop", &mark_gop, d.mark_gop,
                 "a phone is marked when another phone fits its frames better by this many nats or more")
      .within(0, 100);
  k.add_optional("accent_variants", &accent_variants, d.accent_variants,
                 "with marks: each word is judged as written, with a learner's phone change and as another word; a "
                 "word the letters heard as another that the ear finds said with a learner's change is read in an "
                 "accent (code 0), its changed phone marked as what was said");
  k.add_optional("transfer_res", &transfer_res, d.transfer_res,
                 "the learner's phone changes (cost weights) the words' variants come from")
      .plain_name();
  // Not below 0, so a variant that scores worse than the word as written cannot be taken as the
  // change said.
  k.add_optional("accent_margin", &accent_margin, d.accent_margin,
                 "nats a learner's variant must beat the word as written by to be the change said")
      .within(0, 100);
  // May go below 0, unlike accent_margin: at -3 the word or a variant of it must lead every word
  // one phone away by at least 3 to count as said.
  k.add_optional("rival_margin", &rival_margin, d.rival_margin,
                 "nats a word one phone away may lead the word and its variants by, the word still said")
      .within(-100, 100);
  k.add_optional("free_margin", &free_margin, d.free_margin,
                 "nats any phones may lead the word and its variants by over its frames, the word still said")
      .within(0, 1000);
  // Zero leaves no change to apply, so only the word as written remains.
  k.add_optional("max_rules", &max_rules, d.max_rules,
                 "the most learner's phone changes a word's variant takes, each at its own place of the word")
      .within(0, 4);
  k.add_optional("deleted_words", &deleted_words, d.deleted_words,
                 "with accent_variants: a word the alignment left without frames that the ear hears between its "
                 "neighbours, as written or with a learner's change, is read (code 0)");
  // Below 0 the word may be read even when its neighbours' phones alone fit the frames slightly
  // better; a high value asks for clear evidence of it.
  k.add_optional("skip_margin", &skip_margin, d.skip_margin,
                 "nats a word left without frames must beat its neighbours' phones alone by over its frames to be "
                 "read")
      .within(-100, 1000);
}

cfghelper_decinvoke::cfghelper_decinvoke() {
  module_name = "decinvoke";
  // These names are used twice, as the instances' own section names and as the owners of the
  // shared group section, so they have to be set before register_keys runs.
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
  // The records are handed out by pointer, so a change made through the list reaches the group
  // itself.
  for (const auto& [name, record] : group.table) out.emplace_back(name, record);
  return out;
}

// The group's instance names, separated by '|'.
template <class R, std::size_t N>
std::string owners_of(const decinvoke_instance_group<R, N>& group) {
  std::string names;
  // For the online aligners this gives "on_1st_fa|on_2nd_fa", with no bar at either end.
  for (const char* name : group.names) names += (names.empty() ? "" : "|") + std::string(name);
  return names;
}

// The group in its section, owned by its instances.
template <class R, std::size_t N>
void register_group(const cfg_keys& keys, const char* section, decinvoke_instance_group<R, N>& group) {
  // The section fills the group's shared defaults, and the instances are listed only when the
  // callback is called. It holds the group by reference, as the keys hold their fields by address,
  // so this object must stay in place for as long as the registered keys are used.
  keys.in(section).owned_by(owners_of(group)).add_group(&group.defaults, [&group] { return instances_of(group); });
}

}  // namespace

void cfghelper_decinvoke::register_keys(cfg_keys k) {
  // Every section below starts from keys and not from k, so each carries this reset mode; one
  // started from k would miss it.
  const cfg_keys keys = k.with_reset(cfg_reset::numbers);
  sub_module.register_keys(keys.in("sub_module"));
  sub_module_res.register_keys(keys.in("sub_module").in("res"));
  sub_module_strategy.register_keys(keys.in("sub_module").in("strategy"));
  search.register_keys(keys.in("sub_module").in("search"));
  // From here a section that serves particular submodules names them as its owner. The sub_module
  // sections above and the two decoder base sections below name none.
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
