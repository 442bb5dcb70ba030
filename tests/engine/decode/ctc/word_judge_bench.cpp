// Benchmark (docs/models.md, "Single words judged three ways"): single words judged over the hub
// model's letter posteriors (ctc::judge_word) as the read_word unit judges them: the heard words,
// the dictionary's words of a free search (pocketsphinx-en-us's dictionary, whose words the
// engine's decoder dictionary holds) and the paper word's neighbours against the paper word and
// its accented forms (a rule table of accent_rules.h's form). One row an answer:
//   group kind paper verdict margin paper accent accent_text rival rival_text heard gains frames
// gains: each single rule's variant against the paper word ("rule:gain,..."), what the table's
// weights are fitted on.
// Answers: a list ("wav<TAB>paper<TAB>kind<TAB>group" a line: espeak-ng words, made by
// tools/scorefit/word_judge_set.sh) and, with --real, the real-speech set's single words (clean
// takes; kinds correct, other, partner; group real:fit or real:held).
// With --sentence WAV TEXT it prints instead the evidence of each word of a sentence read (the
// read_sentence unit's options: words run together at -1.5), one line a word: outcome, heard,
// frames, gop, worst letter, the word's loss as the features read it.
// Usage: word_judge_bench [--list FILE] [--real] [--rules FILE] [--margin M] [--extra-word-cost C]
//                         [--threads T] [--rows FILE] [--sentence WAV TEXT]
#include <algorithm>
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
#include "engine/decode/ctc/ctc_evidence.h"
#include "engine/decode/ctc/free_decode.h"
#include "engine/decode/ctc/spelling.h"
#include "engine/decode/ctc/word_judge.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tests/engine/decode/ctc/testutil/judge_rows.h"
#include "tools/scorefit/real_set.h"

namespace {

using row = judge_rows::row;

std::vector<ctc::accent_rule> read_rules(const std::string& path) {
  std::vector<ctc::accent_rule> out;
  std::ifstream in(path);
  bool data = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "[data]") {
      data = true;
      continue;
    }
    if (!data || line.empty()) continue;
    std::istringstream f(line);
    std::string key;
    double w = 0;
    if (!(f >> key >> w)) continue;
    ctc::accent_rule r;
    if (ctc::parse_accent_rule(key, w, &r)) out.push_back(r);
    else std::fprintf(stderr, "word_judge_bench: no rule: %s\n", key.c_str());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string list_path, rules_path = "data/engine/data/en/accent_rules.txt", rows_path;
  bool real = false;
  std::string sentence_wav, sentence_text;
  int threads = 2;
  ctc::judge_options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--list" && i + 1 < argc) list_path = argv[++i];
    else if (a == "--real") real = true;
    else if (a == "--sentence" && i + 2 < argc) {
      sentence_wav = argv[++i];
      sentence_text = argv[++i];
    }
    else if (a == "--rules" && i + 1 < argc) rules_path = argv[++i];
    else if (a == "--rows" && i + 1 < argc) rows_path = argv[++i];
    else if (a == "--margin" && i + 1 < argc) options.other_margin = std::atof(argv[++i]);
    else if (a == "--extra-word-cost" && i + 1 < argc) options.extra_word_cost = std::atof(argv[++i]);
    else if (a == "--threads" && i + 1 < argc) threads = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr,
                   "usage: %s [--list FILE] [--real] [--rules FILE] [--margin M] [--extra-word-cost C] [--threads T] "
                   "[--rows FILE]\n",
                   argv[0]);
      return 2;
    }
  }
  std::string error;
  const std::string repo = "facebook/wav2vec2-base-960h";
  const std::string folder = w2v::locate_hub_snapshot(repo, "main", &error);
  if (folder.empty()) {
    std::fprintf(stderr, "word_judge_bench: %s\nfetch it with: %s\n", error.c_str(), w2v::fetch_command(repo).c_str());
    return 1;
  }
  const auto model = w2v::model::load(folder, &error);
  if (!model) {
    std::fprintf(stderr, "word_judge_bench: %s\n", error.c_str());
    return 1;
  }
  if (!sentence_wav.empty()) {
    std::vector<std::int16_t> pcm;
    if (!scorefit::wav_samples(scorefit::read_file_bytes(sentence_wav), &pcm)) return 1;
    std::vector<float> x(pcm.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(pcm[i]) / 32768.0f;
    w2v::letter_posteriors post;
    if (model->forward(x.data(), x.size(), threads, &post, &error) != 0) return 1;
    std::istringstream words(sentence_text);
    std::vector<std::string> paper;
    for (std::string w; words >> w;) paper.push_back(w);
    ctc::evidence_options o;
    o.run_together_gop = -1.5;
    ctc::evidence ev;
    if (ctc::word_evidence(post, model->letters(), paper, o, &ev, &error) != 0) return 1;
    for (const ctc::paper_word_evidence& e : ev.words)
      std::printf("%s\t%s%s\t%s\t%d-%d\tgop %.2f\tletter %.2f\tloss %.2f\n", e.word.c_str(), ctc::outcome_name(e.outcome),
                  e.near_sound ? " (near sound)" : "", e.heard.c_str(), e.first_frame, e.last_frame, e.gop, e.letter_gop_min,
                  std::clamp((-0.3 - e.gop) / 3.7, 0.0, 1.0));
    return 0;
  }
  const std::vector<ctc::accent_rule> rules = read_rules(rules_path);
  const scorefit::pron_dict dict = scorefit::read_pron_dict(scorefit::read_file_bytes(scorefit::k_real_dict));
  std::vector<std::string> names;
  ctc::word_lexicon lexicon;
  for (const auto& [w, phones] : dict) {
    names.push_back(w);
    lexicon.insert(ctc::fold_key(w));
  }
  const ctc::beam_vocabulary vocabulary(names, model->letters());

  const std::vector<row> rows = judge_rows::read(list_path, real, dict);
  std::ofstream out;
  if (!rows_path.empty()) out.open(rows_path);
  std::FILE* to = rows_path.empty() ? stdout : nullptr;
  const ctc::greedy_decoder greedy;
  ctc::beam_options beam;
  beam.nbest = 4;
  for (const row& r : rows) {
    std::vector<std::int16_t> pcm;
    if (!scorefit::wav_samples(r.bytes.empty() ? scorefit::read_file_bytes(r.wav) : r.bytes, &pcm)) {
      std::fprintf(stderr, "word_judge_bench: no audio %s\n", r.wav.c_str());
      continue;
    }
    std::vector<float> x(pcm.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(pcm[i]) / 32768.0f;
    w2v::letter_posteriors post;
    if (model->forward(x.data(), x.size(), threads, &post, &error) != 0) {
      std::fprintf(stderr, "word_judge_bench: %s: %s\n", r.wav.c_str(), error.c_str());
      return 1;
    }
    std::vector<std::string> heard;
    for (const ctc::heard_word& h : greedy.decode(post, model->letters())) heard.push_back(h.text);
    std::vector<std::string> searched;
    ctc::beam_result br;
    if (ctc::beam_search(post, model->letters(), vocabulary, nullptr, beam, &br, &error) == 0)
      for (const ctc::beam_hypothesis& h : br.nbest) {
        std::string t;
        for (const ctc::beam_word& w : h.words) t += (t.empty() ? "" : " ") + vocabulary.word(w.word);
        if (!t.empty()) searched.push_back(t);
      }
    const std::vector<std::string> rivals = ctc::word_rivals(r.paper, heard, searched, lexicon);
    const std::vector<ctc::accent_variant> variants = ctc::accent_variants(r.paper, rules);
    const ctc::word_judgement j = ctc::judge_word(post, model->letters(), r.paper, variants, rivals, options);
    std::string gains;
    for (const ctc::accent_variant& v : ctc::accent_variants(r.paper, rules, 1)) {
      const double s = ctc::hypothesis_score(post, model->letters(), v.text);
      if (!std::isfinite(s) || !std::isfinite(j.paper)) continue;
      char buf[96];
      std::snprintf(buf, sizeof buf, "%s%s:%.3f", gains.empty() ? "" : ",", v.rules.c_str(), s - j.paper);
      gains += buf;
    }
    std::string heard_text;
    for (const std::string& h : heard) heard_text += (heard_text.empty() ? "" : " ") + h;
    char line[2048];
    std::snprintf(line, sizeof line, "%s\t%s\t%s\t%s\t%.3f\t%.3f\t%.3f\t%s\t%.3f\t%s\t%s\t%s\t%d\n", r.group.c_str(),
                  r.kind.c_str(), r.paper.c_str(), ctc::verdict_name(j.verdict), j.margin, j.paper, j.accent,
                  j.accent_text.c_str(), j.rival, j.rival_text.c_str(), heard_text.c_str(), gains.c_str(), post.frames);
    if (to) std::fputs(line, to);
    else out << line << std::flush;
  }
  return 0;
}
