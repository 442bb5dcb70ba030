// Benchmark (docs/models.md, "Single words judged on the phone ear"): single words judged three
// ways on the phone ear's posteriors (phone::judge_word) over the shipped head: the paper word's
// dictionary readings (pocketsphinx-en-us's dictionary), their variants by a transfer rule table
// (transfer_rules.h's form), against the rivals (the words the letter network heard, the free
// letter search's dictionary words, the words of the free phone reading and one phone from it,
// the paper's dictionary neighbours one phone away). One row an answer (free: the free phone
// reading, free_score its path):
//   group kind paper call margin paper accent accent_rules rival rival_text gains frames free free_score
// gains: every variant's path less the paper's ("rule+rule:gain,...", costs not taken off), what
// tools/scorefit/phone_judge_fit.py fits the rule costs and the margin on.
// Answers: word_judge_bench's list (tools/scorefit/word_judge_set.py) and, with --real, the
// real-speech set's single words (clean takes).
// At the end (stderr): the passes' seconds, the free letter search's and the phone judgement's
// (the rivals, the variants and the paths).
// --words FILE keeps the dictionary's words of a word list only (one a line: the rivals then are
// the list's words).
// Usage: phone_word_judge_bench [--list FILE] [--real] [--rules FILE] [--words FILE] [--margin M] [--threads T]
//                               [--rows FILE]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/decode/ctc/ctc_beam.h"
#include "engine/decode/ctc/free_decode.h"
#include "engine/nn/phone/phone_ear.h"
#include "engine/nn/phone/phone_word_judge.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tests/engine/nn/phone/testutil/judge_inputs.h"
#include "tests/engine/decode/ctc/testutil/judge_rows.h"
#include "tools/scorefit/real_set.h"

namespace {

using row = judge_rows::row;

}  // namespace

int main(int argc, char** argv) {
  std::string list_path, rules_path = "data/engine/data/en/transfer_rules.txt", rows_path, words_path;
  bool real = false;
  int threads = 2;
  phone::word_judge_options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--list" && i + 1 < argc) list_path = argv[++i];
    else if (a == "--real") real = true;
    else if (a == "--rules" && i + 1 < argc) rules_path = argv[++i];
    else if (a == "--words" && i + 1 < argc) words_path = argv[++i];
    else if (a == "--rows" && i + 1 < argc) rows_path = argv[++i];
    else if (a == "--margin" && i + 1 < argc) options.other_margin = std::atof(argv[++i]);
    else if (a == "--threads" && i + 1 < argc) threads = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: %s [--list FILE] [--real] [--rules FILE] [--words FILE] [--margin M] [--threads T] [--rows FILE]\n",
                   argv[0]);
      return 2;
    }
  }
  std::string error;
  const std::string repo = "facebook/wav2vec2-base-960h";
  const std::string folder = w2v::locate_hub_snapshot(repo, "main", &error);
  if (folder.empty()) {
    std::fprintf(stderr, "phone_word_judge_bench: %s\nfetch it with: %s\n", error.c_str(), w2v::fetch_command(repo).c_str());
    return 1;
  }
  const auto model = w2v::model::load(folder, &error);
  const auto ear = model ? phone::ear::load(VEK_PHONE_HEAD, &error) : nullptr;
  if (!model || !ear) {
    std::fprintf(stderr, "phone_word_judge_bench: %s\n", error.c_str());
    return 1;
  }
  const phone::head& head = ear->phone_head();
  const std::vector<std::string> inventory = phone_testutil::head_inventory(head);
  const std::vector<phone::transfer_rule> rules = phone_testutil::table_rules(rules_path);
  const phone::phone_lexicon lexicon = phone_testutil::dictionary_lexicon(words_path);
  const scorefit::pron_dict dict = scorefit::read_pron_dict(scorefit::read_file_bytes(scorefit::k_real_dict));
  std::vector<std::string> names;
  for (const auto& [w, phones] : dict)
    if (lexicon.readings(w)) names.push_back(w);
  const ctc::beam_vocabulary vocabulary(names, model->letters());

  const std::vector<row> rows = judge_rows::read(list_path, real, dict);
  std::ofstream out;
  if (!rows_path.empty()) out.open(rows_path);
  using clock = std::chrono::steady_clock;
  double pass_seconds = 0, search_seconds = 0, judge_seconds = 0;
  const ctc::greedy_decoder greedy;
  ctc::beam_options beam;
  beam.nbest = 4;
  for (const row& r : rows) {
    std::vector<std::int16_t> pcm;
    if (!scorefit::wav_samples(r.bytes.empty() ? scorefit::read_file_bytes(r.wav) : r.bytes, &pcm)) {
      std::fprintf(stderr, "phone_word_judge_bench: no audio %s\n", r.wav.c_str());
      continue;
    }
    const std::vector<phone::phone_run>* readings = lexicon.readings(r.paper);
    if (!readings) {
      std::fprintf(stderr, "phone_word_judge_bench: no reading of %s\n", r.paper.c_str());
      continue;
    }
    std::vector<float> x(pcm.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(pcm[i]) / 32768.0f;
    w2v::pass_options how;
    how.threads = threads;
    how.keep_layer = ear->keep_layer();
    w2v::letter_posteriors pass;
    phone::phone_posteriors post;
    const clock::time_point t0 = clock::now();
    if (model->forward_with(x.data(), x.size(), how, &pass, &error) != 0 || !head.posteriors(pass, &post, &error)) {
      std::fprintf(stderr, "phone_word_judge_bench: %s: %s\n", r.wav.c_str(), error.c_str());
      return 1;
    }
    const clock::time_point t1 = clock::now();
    std::vector<std::string> heard;
    for (const ctc::heard_word& h : greedy.decode(pass, model->letters())) heard.push_back(h.text);
    std::vector<std::string> searched;
    ctc::beam_result br;
    if (ctc::beam_search(pass, model->letters(), vocabulary, nullptr, beam, &br, &error) == 0)
      for (const ctc::beam_hypothesis& h : br.nbest) {
        std::string t;
        for (const ctc::beam_word& w : h.words) t += (t.empty() ? "" : " ") + vocabulary.word(w.word);
        if (!t.empty()) searched.push_back(t);
      }
    const clock::time_point searched_at = clock::now();
    const phone::phone_run reading = phone::free_phones(post, head);
    const auto rivals = phone::phone_rivals(lexicon, r.paper, *readings, heard, searched, reading, inventory);
    std::vector<phone::phone_variant> variants;
    for (const phone::phone_run& p : *readings)
      for (phone::phone_variant& v : phone::phone_variants(p, rules)) variants.push_back(std::move(v));
    const phone::phone_word_judgement j = phone::judge_word(post, head, *readings, variants, rivals, options);
    const clock::time_point t2 = clock::now();
    pass_seconds += std::chrono::duration<double>(t1 - t0).count();
    search_seconds += std::chrono::duration<double>(searched_at - t1).count();
    judge_seconds += std::chrono::duration<double>(t2 - searched_at).count();
    std::string gains;
    for (const phone::phone_variant& v : variants) {
      const double s = phone::phones_score(post, head, v.phones);
      if (!std::isfinite(s) || !std::isfinite(j.paper)) continue;
      char buf[128];
      std::snprintf(buf, sizeof buf, "%s%s:%.3f", gains.empty() ? "" : ",", v.rules.c_str(), s - j.paper);
      gains += buf;
    }
    const double free_score = phone::phones_score(post, head, reading);
    std::string free_text;
    for (const std::string& p : reading) free_text += (free_text.empty() ? "" : " ") + p;
    std::string line = r.group + "\t" + r.kind + "\t" + r.paper + "\t" + phone::call_name(j.call);
    char nums[256];
    std::snprintf(nums, sizeof nums, "\t%.3f\t%.3f\t%.3f\t", j.margin, j.paper, j.accent);
    line += nums + j.accent_rules;
    std::snprintf(nums, sizeof nums, "\t%.3f\t", j.rival);
    line += nums + j.rival_text + "\t" + gains + "\t" + std::to_string(post.frames) + "\t" + free_text;
    std::snprintf(nums, sizeof nums, "\t%.3f\n", free_score);
    line += nums;
    if (rows_path.empty()) std::fputs(line.c_str(), stdout);
    else out << line << std::flush;
  }
  // The judgement's cost beside the network's pass (the head's posteriors in the pass's share).
  const double share = pass_seconds > 0 ? 100 / pass_seconds : 0.0;
  std::fprintf(stderr,
               "pass %.2f s; the letters' free search %.2f s (%.1f %% of the pass); the phone judgement (rivals, "
               "variants, paths) %.2f s (%.1f %%)\n",
               pass_seconds, search_seconds, share * search_seconds, judge_seconds, share * judge_seconds);
  return 0;
}
