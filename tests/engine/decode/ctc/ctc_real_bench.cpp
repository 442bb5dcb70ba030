// Benchmark (docs/models.md): the CTC evidence on the hub model's letter posteriors of the real
// speech set's fitting part (tools/scorefit/real_set.h: clean takes, or with --all-takes also the
// takes under the set's effects; the held-out third and the reserved prompts are never read). Each prompt's recording runs through the network once and
// its answers' papers (right, one word misread, one word a phone away, a word the speaker never
// said, a said word left out, another prompt's text; single words right, other, partner) through
// ctc::word_evidence. Prints, by kind, how the paper's words came out, where the changed word
// came out, the inserted words and the goodness of pronunciation (median, 5th percentile).
// Usage: ctc_real_bench [--prompts N] [--threads T] [--all-takes] [--substitution-gop G]
//                       [--rows FILE (one line a paper word)]
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "engine/decode/ctc/ctc_evidence.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tools/scorefit/real_set.h"

namespace {

// n rises with each word added, unspelt ones included, so the three shares printed later can sum
// to less than 100 %. Ten words with 8 matched, 1 deleted and 1 unspelt print as 80.0 / 0.0 /
// 10.0.
struct outcome_count {
  int n = 0, matched = 0, substituted = 0, deleted = 0, unspelt = 0;
  void add(ctc::word_outcome o) {
    ++n;
    matched += o == ctc::word_outcome::matched;
    substituted += o == ctc::word_outcome::substituted;
    deleted += o == ctc::word_outcome::deleted;
    unspelt += o == ctc::word_outcome::unspelt;
  }
};

// The tallies for one "set kind" key. edit takes the changed paper word and right the others. The
// gop lists can be shorter than the counts beside them, since main filters what goes in.
struct kind_figures {
  int answers = 0, unaligned = 0, inserted_words = 0, insert_found = 0, insert_in_place = 0;
  outcome_count right, edit;
  std::vector<double> right_gop, edit_gop, neighbour_gop;
};

// Nearest rank without interpolation, on a copy so the caller's list keeps its order. Ten values
// give index 5 for q 0.5 and index 9 (9.5 cut down) for q 0.95. The min keeps q 1 inside the list,
// and an empty list gives 0.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// A whole of 0 gives "0.0 %" instead of a division by zero, which the closing lines need when a
// kind had no answers.
std::string percent(int part, int whole) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %%", whole ? 100.0 * part / whole : 0.0);
  return buf;
}

// The cast to unsigned char is needed because std::toupper is undefined for negative values other
// than EOF, which a signed char can hold.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int max_prompts = 1 << 30, threads = 2;
  std::string rows_path;
  bool all_takes = false;
  ctc::evidence_options options;
  // An option that takes a value matches only if another argument follows, so a trailing
  // "--prompts" falls through to the usage message and exit code 2.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--prompts" && i + 1 < argc) max_prompts = std::atoi(argv[++i]);
    else if (a == "--threads" && i + 1 < argc) threads = std::max(1, std::atoi(argv[++i]));
    else if (a == "--rows" && i + 1 < argc) rows_path = argv[++i];
    else if (a == "--all-takes") all_takes = true;
    else if (a == "--substitution-gop" && i + 1 < argc) options.substitution_gop = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "usage: %s [--prompts N] [--threads T] [--all-takes] [--substitution-gop G] [--rows FILE]\n", argv[0]);
      return 2;
    }
  }
  std::string error;
  const std::string repo = "facebook/wav2vec2-base-960h";
  const std::string folder = w2v::locate_hub_snapshot(repo, "main", &error);
  if (folder.empty()) {
    std::fprintf(stderr, "ctc_real_bench: %s\nfetch it with: %s\n", error.c_str(), w2v::fetch_command(repo).c_str());
    return 1;
  }
  const auto model = w2v::model::load(folder, &error);
  if (!model) {
    std::fprintf(stderr, "ctc_real_bench: %s\n", error.c_str());
    return 1;
  }
  const scorefit::pron_dict dict = scorefit::read_pron_dict(scorefit::read_file_bytes(scorefit::k_real_dict));
  const auto prompts = scorefit::read_real_set_prompts(scorefit::k_real_sounds, scorefit::k_real_listing, dict);
  const auto answers = scorefit::real_answer_set(prompts, dict);
  if (prompts.empty() || answers.empty()) {
    std::fprintf(stderr, "ctc_real_bench: no prompts (asterisk-core-sounds-en-g722, pocketsphinx-en-us)\n");
    return 1;
  }
  std::ofstream rows;
  if (!rows_path.empty()) rows.open(rows_path);

  // Answers on the same take share one network pass through this cache. Its entries stay until the
  // program ends, so memory grows with the number of takes.
  std::map<std::pair<std::size_t, std::string>, w2v::letter_posteriors> posteriors;  // prompt, take
  std::set<std::size_t> prompts_used;
  std::map<std::string, kind_figures> figures;
  // Keys in the order they were first met, for the table rows; the figures map alone would give
  // them alphabetically.
  std::vector<std::string> order;
  int used = 0;
  const std::string scratch = scorefit::real_set_folder() + "/ctc_real_bench";
  std::error_code made;
  std::filesystem::create_directories(scratch, made);
  for (const scorefit::real_answer& a : answers) {
    // --all-takes lifts only the clean-take condition: held-out answers and takes with half set
    // are skipped either way.
    if (a.held_out || (!all_takes && a.take.effect != "clean") || a.take.half) continue;
    const scorefit::real_prompt& p = prompts[a.prompt];
    const auto take = std::make_pair(a.prompt, a.take.describe());
    if (!posteriors.count(take)) {
      // The limit counts prompts, not takes. With --prompts 1 --all-takes, further takes of the
      // first prompt still run, while a new prompt is passed over before its audio is read.
      if (!prompts_used.count(a.prompt) && used >= max_prompts) continue;
      const std::string wav = scorefit::real_take_wav(scorefit::k_real_sounds, p, a.take, scratch);
      std::vector<std::int16_t> pcm;
      if (!scorefit::wav_samples(wav, &pcm)) {
        std::fprintf(stderr, "ctc_real_bench: no audio for %s\n", p.name.c_str());
        continue;
      }
      std::vector<float> x(pcm.size());
      // Scales 16-bit samples to the range from -1 up to just under 1: -32768 becomes -1.0 and
      // 16384 becomes 0.5.
      for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(pcm[i]) / 32768.0f;
      w2v::letter_posteriors lp;
      if (model->forward(x.data(), x.size(), threads, &lp, &error) != 0) {
        std::fprintf(stderr, "ctc_real_bench: %s: %s\n", p.name.c_str(), error.c_str());
        return 1;
      }
      posteriors[take] = std::move(lp);
      // Counted only after a successful pass, so a prompt whose audio could not be read uses up
      // none of the limit. insert reports true only for a prompt's first take.
      if (prompts_used.insert(a.prompt).second) ++used;
    }
    ctc::evidence ev;
    if (ctc::word_evidence(posteriors[take], model->letters(), a.reference, options, &ev, &error) != 0) {
      std::fprintf(stderr, "ctc_real_bench: %s\n", error.c_str());
      return 1;
    }
    const std::string key = a.set + " " + a.kind;
    // Must come before figures[key], which creates the entry; after it the key would always be
    // found and its row never printed.
    if (!figures.count(key)) order.push_back(key);
    kind_figures& f = figures[key];
    ++f.answers;
    f.unaligned += !ev.aligned;
    f.inserted_words += static_cast<int>(ev.inserted.size());
    // In these three kinds no single paper word was changed, so all their words are tallied under
    // right.
    const bool edits_word = a.kind != "correct" && a.kind != "inserted" && a.kind != "offtopic";
    for (std::size_t i = 0; i < ev.words.size(); ++i) {
      const ctc::paper_word_evidence& w = ev.words[i];
      const bool edit = edits_word && static_cast<int>(i) == a.edit_at;
      (edit ? f.edit : f.right).add(w.outcome);
      // The changed word's gop is kept whatever its outcome, the others' only when matched.
      // Unaligned words are left out because their gop stays 0, which would read as a perfect
      // score.
      if (w.spelt && w.aligned && (edit || w.outcome == ctc::word_outcome::matched))
        (edit ? f.edit_gop : f.right_gop).push_back(w.gop);
      // With edit_at 3 these are words 2 and 4. Their gop shows whether the forced letters of the
      // unsaid word cost its neighbours their frames.
      if (a.kind == "skipped" && w.outcome == ctc::word_outcome::matched && w.aligned &&
          (static_cast<int>(i) == a.edit_at - 1 || static_cast<int>(i) == a.edit_at + 1))
        f.neighbour_gop.push_back(w.gop);
      if (rows.is_open())
        rows << p.name << '\t' << a.take.describe() << '\t' << key << '\t' << a.edit_at << '\t' << i << '\t' << w.word << '\t'
             << ctc::outcome_name(w.outcome) << '\t' << w.near << w.near_sound << '\t' << w.heard << '\t' << w.gop << '\t'
             << w.letter_gop_min << '\n';
    }
    if (a.kind == "inserted") {
      bool found = false, in_place = false;
      // Any inserted word counts as found, but in place needs the text and the position too. For
      // edit_at 3 the word must stand after paper word 2; for edit_at 0, after_word must be -1,
      // before the whole paper.
      for (const ctc::inserted_word& in : ev.inserted) {
        found = true;
        in_place = in_place || (in.after_word == a.edit_at - 1 && in.text == upper(a.said));
      }
      f.insert_found += found;
      f.insert_in_place += in_place;
    }
  }

  std::printf("%d fitting-part prompts (%s), %s, substitution_gop %.2f\n\n", used,
              all_takes ? "every take" : "clean takes", repo.c_str(), options.substitution_gop);
  std::printf("| answers | n | paper words matched / substituted / deleted | changed word matched / substituted / "
              "deleted | inserted words (a answer) | gop of matched words: median, p5 | gop of the changed word: "
              "median, p95 |\n|---|---|---|---|---|---|---|\n");
  for (const std::string& key : order) {
    const kind_figures& f = figures[key];
    std::string edit = "-", edit_gop = "-";
    if (f.edit.n) {
      edit = percent(f.edit.matched, f.edit.n) + " / " + percent(f.edit.substituted, f.edit.n) + " / " +
             percent(f.edit.deleted, f.edit.n);
      char buf[64];
      // The changed word should score low, so its tail of interest is the high one (p95); for
      // matched words below it is the low one (p5).
      std::snprintf(buf, sizeof buf, "%.2f, %.2f", quantile(f.edit_gop, 0.5), quantile(f.edit_gop, 0.95));
      edit_gop = buf;
    }
    std::string right = "-", right_gop = "-";
    if (f.right.n)
      right = percent(f.right.matched, f.right.n) + " / " + percent(f.right.substituted, f.right.n) + " / " +
              percent(f.right.deleted, f.right.n);
    if (!f.right_gop.empty()) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.2f, %.2f", quantile(f.right_gop, 0.5), quantile(f.right_gop, 0.05));
      right_gop = buf;
    }
    std::printf("| %s | %d | %s | %s | %.2f | %s | %s |\n", key.c_str(), f.answers, right.c_str(), edit.c_str(),
                f.answers ? static_cast<double>(f.inserted_words) / f.answers : 0.0, right_gop.c_str(),
                edit_gop.c_str());
  }
  // A kind that never occurred gets an empty entry here, and its figures print as zeros. Adding
  // the second entry leaves the first reference valid, as std::map does not move its elements.
  const kind_figures& ins = figures["sentence inserted"];
  const kind_figures& skip = figures["sentence skipped"];
  std::printf("\nA said word the paper lacks: an inserted word in %s of the answers, the word itself at its place "
              "in %s.\n",
              percent(ins.insert_found, ins.answers).c_str(), percent(ins.insert_in_place, ins.answers).c_str());
  int low = 0;
  for (double g : skip.neighbour_gop) low += g < -1.0;
  std::printf("A paper word never said: its matched neighbours' gop below -1 in %s of %zu.\n",
              percent(low, static_cast<int>(skip.neighbour_gop.size())).c_str(), skip.neighbour_gop.size());
  return 0;
}
