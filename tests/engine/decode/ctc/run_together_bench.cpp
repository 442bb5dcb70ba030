// Benchmark (docs/models.md, "Words run together"): the words' evidence of a set's answers three
// ways on the same posteriors: words run together not judged (the rule off), judged by their
// letters as written, and judged by their sounds as well (the shipped read_sentence options, -1.5).
// The set is a folder with manifest.tsv and wav/ (scorefit_realset's: the real set, or its voice
// set made with --voices, where the errors are in the audio); only sentence answers of the part
// asked for (held_out by default) are read. Prints, by voice (native, accent, or a recording's
// clean take and its takes under effects): the right words marked (decinvoke::ctc_word_code not
// 0) and their mean loss (fixtxt_ctc.h's scale: 0 above a gop of -0.3, whole at -4), the changed word
// marked, the words judged as run together, and AUC right vs misread and right vs skipped over the
// answers' mean word loss; then the words whose evidence reading by sound changed.
// Usage: run_together_bench --set DIR [--part P] [--threads T] [--limit N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/decode/ctc/ctc_evidence.h"
#include "engine/decode/submods/ctc_word_verdict.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/voice_set.h"

namespace {

struct way_figures {
  int right_words = 0, right_marked = 0, run_words = 0;
  int changed_words = 0;  // by sound: the words whose evidence differs from the letters' as written
  std::map<std::string, std::pair<int, int>> edits;  // by kind: changed words marked, of
  double right_loss = 0.0;
  std::vector<double> correct_loss, misread_loss, skipped_loss;  // answers' mean word loss
};

double word_loss(const ctc::paper_word_evidence& w) {
  if (w.heard_longer) return 1.0;
  return std::clamp((-0.3 - w.gop) / 3.7, 0.0, 1.0);
}

// The share of (right, wrong) pairs the loss orders right (ties half).
double auc(const std::vector<double>& right, const std::vector<double>& wrong) {
  if (right.empty() || wrong.empty()) return 0.0;
  double good = 0.0;
  for (double r : right)
    for (double w : wrong) good += r < w ? 1.0 : r == w ? 0.5 : 0.0;
  return good / (static_cast<double>(right.size()) * static_cast<double>(wrong.size()));
}

std::string percent(int part, int whole) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %%", whole ? 100.0 * part / whole : 0.0);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  std::string set_dir, part = "held_out";
  int threads = 2, limit = 1 << 30;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--set" && i + 1 < argc) set_dir = argv[++i];
    else if (a == "--part" && i + 1 < argc) part = argv[++i];
    else if (a == "--threads" && i + 1 < argc) threads = std::max(1, std::atoi(argv[++i]));
    else if (a == "--limit" && i + 1 < argc) limit = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: %s --set DIR [--part P] [--threads T] [--limit N]\n", argv[0]);
      return 2;
    }
  }
  if (set_dir.empty()) {
    std::fprintf(stderr, "run_together_bench: --set DIR is needed\n");
    return 2;
  }
  std::string error;
  const std::string repo = "facebook/wav2vec2-base-960h";
  const std::string folder = w2v::locate_hub_snapshot(repo, "main", &error);
  if (folder.empty()) {
    std::fprintf(stderr, "run_together_bench: %s\nfetch it with: %s\n", error.c_str(), w2v::fetch_command(repo).c_str());
    return 1;
  }
  const auto model = w2v::model::load(folder, &error);
  if (!model) {
    std::fprintf(stderr, "run_together_bench: %s\n", error.c_str());
    return 1;
  }
  ctc::evidence_options ways[3];
  ways[1].run_together_gop = ways[2].run_together_gop = -1.5;
  ways[1].run_together_by_sound = false;
  const char* const way_names[3] = {"rule off", "as written", "by sound"};
  const decinvoke::ctc_mark_rules rules;

  std::map<std::string, way_figures[3]> figures;  // by voice
  std::map<std::string, w2v::letter_posteriors> posteriors;  // by file
  std::ifstream manifest(set_dir + "/manifest.tsv");
  int used = 0;
  for (std::string line; std::getline(manifest, line) && used < limit;) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) f.push_back(field);
    if (f.size() < 9 || f[1] != part || f[2] != "sentence") continue;
    const std::string& kind = f[3];
    if (kind == "offtopic" || kind == "incomplete") continue;
    const std::string& file = f[5];
    const std::string voice = f[6].rfind("voice ", 0) == 0 ? f[6].substr(6, f[6].find(' ', 6) - 6) : f[6];
    const bool accent = scorefit::voice_is_accent(voice);
    const std::string group =
        f[6].rfind("voice ", 0) == 0 ? (accent ? "accent" : "native") : f[6] == "clean" ? "recorded, clean" : "recorded, effects";
    const int edit_at = std::atoi(f[8].c_str());
    std::vector<std::string> paper;
    std::istringstream words(f[7]);
    for (std::string w; words >> w;) paper.push_back(w);
    if (!posteriors.count(file)) {
      std::vector<std::int16_t> pcm;
      if (!scorefit::wav_samples(scorefit::read_file_bytes(set_dir + "/wav/" + file), &pcm)) {
        std::fprintf(stderr, "run_together_bench: no audio %s\n", file.c_str());
        continue;
      }
      std::vector<float> x(pcm.size());
      for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(pcm[i]) / 32768.0f;
      w2v::letter_posteriors lp;
      if (model->forward(x.data(), x.size(), threads, &lp, &error) != 0) {
        std::fprintf(stderr, "run_together_bench: %s: %s\n", file.c_str(), error.c_str());
        return 1;
      }
      posteriors[file] = std::move(lp);
    }
    ++used;
    // Which paper word the audio changed: misread and mispronounced say another word there,
    // skipped leaves it out; inserted adds a word the paper lacks (every paper word read).
    const bool edits = kind == "misread" || kind == "mispronounced" || kind == "skipped";
    bool written_marked = false;
    ctc::evidence written;
    for (int k = 0; k < 3; ++k) {
      ctc::evidence ev;
      if (ctc::word_evidence(posteriors[file], model->letters(), paper, ways[k], &ev, &error) != 0) {
        std::fprintf(stderr, "run_together_bench: %s\n", error.c_str());
        return 1;
      }
      way_figures& g = figures[group][k];
      double loss = 0.0;
      int n = 0;
      for (std::size_t i = 0; i < ev.words.size(); ++i) {
        const ctc::paper_word_evidence& w = ev.words[i];
        if (!w.spelt) continue;
        const bool marked = decinvoke::ctc_word_code(w, rules) != 0;
        const double l = word_loss(w);
        loss += l, ++n;
        g.run_words += w.run_together;
        if (edits && static_cast<int>(i) == edit_at) {
          g.edits[kind].first += marked;
          ++g.edits[kind].second;
          if (k == 1) written_marked = marked;
          if (k == 2 && written_marked && !marked)
            std::printf("a changed word the sounds let pass: %s, \"%s\" in \"%s\" (%s)\n", file.c_str(), w.word.c_str(),
                        f[7].c_str(), kind.c_str());
        } else {
          ++g.right_words;
          g.right_marked += marked;
          g.right_loss += l;
        }
      }
      if (k == 1) written = ev;
      if (k == 2)
        for (std::size_t i = 0; i < ev.words.size() && i < written.words.size(); ++i) {
          const ctc::paper_word_evidence& a = written.words[i];
          const ctc::paper_word_evidence& b = ev.words[i];
          g.changed_words += a.outcome != b.outcome || a.gop != b.gop || a.letter_gop_min != b.letter_gop_min ||
                             a.letter_gop_mean != b.letter_gop_mean || a.first_frame != b.first_frame ||
                             a.last_frame != b.last_frame;
        }
      const double mean = n ? loss / n : 0.0;
      if (kind == "correct") g.correct_loss.push_back(mean);
      if (kind == "misread") g.misread_loss.push_back(mean);
      if (kind == "skipped") g.skipped_loss.push_back(mean);
    }
  }
  std::printf("%d sentence answers of the %s part of %s, %zu recordings, %s\n\n", used, part.c_str(), set_dir.c_str(),
              posteriors.size(), repo.c_str());
  std::printf("| voices | words run together judged | right words marked | right words' mean loss | misread words marked "
              "| one-phone changes marked | skipped words marked | AUC right vs misread | AUC right vs skipped "
              "|\n|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& [group, by_way] : figures)
    for (int k = 0; k < 3; ++k) {
      const way_figures& g = by_way[k];
      const auto share = [&](const char* kind) {
        const auto it = g.edits.find(kind);
        return it == g.edits.end() ? std::string("-") : percent(it->second.first, it->second.second);
      };
      std::printf("| %s, %s | %d | %s (%d of %d) | %.4f | %s | %s | %s | %.3f | %.3f |\n", group.c_str(), way_names[k],
                  g.run_words, percent(g.right_marked, g.right_words).c_str(), g.right_marked, g.right_words,
                  g.right_words ? g.right_loss / g.right_words : 0.0, share("misread").c_str(),
                  share("mispronounced").c_str(), share("skipped").c_str(), auc(g.correct_loss, g.misread_loss),
                  auc(g.correct_loss, g.skipped_loss));
    }
  for (const auto& [group, by_way] : figures)
    std::printf("%s: %d words' evidence differs read by sound from read as written\n", group.c_str(),
                by_way[2].changed_words);
  return 0;
}
