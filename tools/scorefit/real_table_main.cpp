// scorefit_real_table: the real-speech set's answers (tools/scorefit/real_set.h, the folder
// scorefit_realset makes) through the shipped read_sentence and read_word chains in a private
// engine home, into the set's feature table (real_score.h: each answer's label, exception,
// off-topic value, score and rejection features and its words' dp_message and features; the form
// committed as data/engine/fit/tables/real_speech.tsv), for the fits on the fitting part and the
// figures on the held-out part.
//   scorefit_real_table --set DIR --part fitting|held_out|all --out FILE [--shard K/N]
//                       [--models DIR] [--unit CATEGORY=FILE]... [--only sentence|word] [--totals FILE]
//                       [--without-network] [--words FILE]
//   scorefit_real_table --merge FILE... --out FILE
// --merge joins the tables of shards into one (rows in index order).
// --totals writes each scored answer's total and exception as the engine gave them (0 to 5):
// "index<TAB>part<TAB>kind<TAB>prompt<TAB>reference<TAB>said<TAB>exception<TAB>total<TAB>codes",
// codes the words' dp_message joined by ",".
// --words writes each scored answer's paper words with the phone ear's judgement, a line a word:
// "index<TAB>part<TAB>kind<TAB>take<TAB>edit_at<TAB>word's place<TAB>word<TAB>dp_message<TAB>letters' code<TAB>ear call<TAB>
// rival<TAB>rival lead<TAB>free lead<TAB>accent lead<TAB>weakest phone" (the leads in nats, "-" where
// the ear left none; the letters' code 0 where the letters kept the word's code).
// --models copies every file of DIR into the home's package "en" (fitted models, or an acoustic
// model with its lists, to try);
// --unit appends the sections of FILE to the shipped category unit (settings to try); --only
// scores the answers of one of the set's two parts (the sentence or the word set). Answers of the word set run
// through read_word, the others through read_sentence; each paper is made from the answer's
// reference with the staged dictionary's readings, as the paper compiler writes it. An answer
// whose reference holds a word the dictionary lacks is left out (its line is not written).
// --without-network takes the speech network's resource out of the home's resource list: the
// answers are scored as by a package without it (the models fitted before the network).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/pools/heap_mgr.h"
#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/scorefit/real_score.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/score.h"
#include "tools/scorefit/testutil/real_paper.h"
#include "tools/scorefit/testutil/road.h"
#include "tools/scorefit/testutil/score_row.h"

namespace fs = std::filesystem;

namespace {

// The paper words of an evaluated answer with the phone ear's judgement (--words).
std::string ear_words(HPXEINST h, const scorefit::real_manifest_row& r) {
  std::string out;
  paper_info_mgr_i* rec = pexapi_test::rec_paper_of(h);
  DOMElement* root = rec ? rec->get_root() : nullptr;
  const int n = root ? rec->count_descendants(root, "word", 0) : 0;
  const auto lead = [](DOMElement* w, const char* name) {
    float v = 0;
    if (get_private_value(name, w, &v) != 0) return std::string("-");
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return std::string(text);
  };
  const auto text_of = [](DOMElement* w, const char* name) {
    std::string v;
    get_private_attr_text(name, w, &v);
    for (char& c : v)
      if (c == ' ') c = '_';
    return v.empty() ? std::string("-") : v;
  };
  int place = 0;
  for (int k = 0; k < n; ++k) {
    DOMElement* w = rec->get_descendant(root, k, "word", 0);
    std::string content;
    if (!w || get_private_attr_text("content", w, &content) != 0 || !scorefit::spoken_word(content)) continue;
    const int at = place++;
    std::int32_t code = 0, letters = 0;
    get_private_value("dp_message", w, &code);
    get_private_value("ctc_letters_code", w, &letters);
    out += std::to_string(r.index) + "\t" + (r.held_out ? "held_out" : "fitting") + "\t" + r.kind + "\t" + r.take + "\t" +
           std::to_string(r.edit_at) + "\t" + std::to_string(at) + "\t" + content + "\t" + std::to_string(code) + "\t" + std::to_string(letters) + "\t" + text_of(w, "ear_call") + "\t" +
           text_of(w, "ear_rival") + "\t" + lead(w, "ear_rival_lead") + "\t" + lead(w, "ear_free_lead") + "\t" +
           lead(w, "ear_accent_lead") + "\t" + lead(w, "ear_gop_min") + "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string set_dir, part = "all", out_path, models, only, totals_path, words_path;
  bool without_network = false;
  std::vector<std::pair<std::string, std::string>> units;
  int shard = 0, shards = 1;
  if (argc > 1 && std::string(argv[1]) == "--merge") {
    std::vector<scorefit::real_table_row> rows;
    for (int i = 2; i < argc; ++i) {
      if (std::string(argv[i]) == "--out" && i + 1 < argc) {
        out_path = argv[++i];
        continue;
      }
      std::string error;
      std::vector<scorefit::real_table_row> part = scorefit::read_real_feature_table(testutil::ReadText(argv[i]), &error);
      if (!error.empty()) {
        std::fprintf(stderr, "scorefit_real_table: %s: %s\n", argv[i], error.c_str());
        return 1;
      }
      for (auto& r : part) rows.push_back(std::move(r));
    }
    if (out_path.empty() || rows.empty()) {
      std::fprintf(stderr, "usage: %s --merge FILE... --out FILE\n", argv[0]);
      return 2;
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.label.index < b.label.index; });
    testutil::WriteText(fs::absolute(out_path).string(), scorefit::real_feature_table(rows));
    std::printf("scorefit_real_table: %zu answers merged into %s\n", rows.size(), out_path.c_str());
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 < argc && a == "--set") set_dir = argv[++i];
    else if (i + 1 < argc && a == "--part") part = argv[++i];
    else if (i + 1 < argc && a == "--out") out_path = argv[++i];
    else if (i + 1 < argc && a == "--models") models = argv[++i];
    else if (i + 1 < argc && a == "--only") only = argv[++i];
    else if (i + 1 < argc && a == "--totals") totals_path = argv[++i];
    else if (i + 1 < argc && a == "--words") words_path = argv[++i];
    else if (a == "--without-network") without_network = true;
    else if (i + 1 < argc && a == "--unit") {
      const std::string u = argv[++i];
      const std::size_t eq = u.find('=');
      if (eq == std::string::npos) return 2;
      units.emplace_back(u.substr(0, eq), u.substr(eq + 1));
    } else if (i + 1 < argc && a == "--shard") {
      if (std::sscanf(argv[++i], "%d/%d", &shard, &shards) != 2 || shards < 1 || shard < 0 || shard >= shards) return 2;
    } else {
      set_dir.clear();
      break;
    }
  }
  if (set_dir.empty() || out_path.empty() || (part != "fitting" && part != "held_out" && part != "all")) {
    std::fprintf(stderr,
                 "usage: %s --set DIR --part fitting|held_out|all --out FILE [--shard K/N] [--models DIR] "
                 "[--unit CATEGORY=FILE]... [--only sentence|word] [--totals FILE] [--without-network] [--words FILE]\n",
                 argv[0]);
    return 2;
  }
  int bad = 0;
  const std::vector<scorefit::real_manifest_row> rows =
      scorefit::read_real_manifest(testutil::ReadText(set_dir + "/manifest.tsv"), &bad);
  if (rows.empty()) {
    std::fprintf(stderr, "scorefit_real_table: no answers in %s/manifest.tsv (run scorefit_realset)\n", set_dir.c_str());
    return 1;
  }
  pexapi_test::engine_home home;
  home.set_log_level("error");
  if (!models.empty())
    for (const auto& e : fs::directory_iterator(models))
      if (e.is_regular_file())
        fs::copy_file(e.path(), home.root / "data" / "en" / e.path().filename(), fs::copy_options::overwrite_existing);
  if (without_network) {
    const std::string unit = (home.root / "cfg" / "pexares.cfu").string();
    std::string text = testutil::ReadText(unit);
    const std::size_t at = text.find("[resource\\en\\w2v_model]");
    const std::size_t end = at == std::string::npos ? at : text.find("\n\n", at);
    if (end == std::string::npos) {
      std::fprintf(stderr, "scorefit_real_table: %s names no speech network\n", unit.c_str());
      return 1;
    }
    text.erase(at, end + 2 - at);
    testutil::WriteText(unit, text);
  }
  for (const auto& [category, file] : units) {
    const std::string text = testutil::ReadText(file);
    if (text.empty()) {
      std::fprintf(stderr, "scorefit_real_table: cannot read %s\n", file.c_str());
      return 1;
    }
    pexapi_test::override_category(home.root, category, text);
  }
  pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  if (pxe.pxeInitialize(nullptr) != 0) {
    std::fprintf(stderr, "scorefit_real_table: the engine did not start\n%s", home.all_logs().c_str());
    return 1;
  }
  std::map<std::size_t, scorefit::score_row> table;
  int scored = 0, skipped = 0, failed = 0;
  std::string totals, words;
  std::vector<double> cost, cost_share;  // ms an answer, and that as a share of its recording (%)
  for (const scorefit::real_manifest_row& r : rows) {
    if (static_cast<int>(r.index % static_cast<std::size_t>(shards)) != shard) continue;
    if (part != "all" && (part == "held_out") != r.held_out) continue;
    if (!only.empty() && r.set != only) continue;
    const std::string paper = scorefit_road::real_paper(r.reference, r.set);
    const std::string wav = testutil::ReadText(set_dir + "/wav/" + r.file);
    if (paper.empty() || wav.size() <= 44) {
      ++skipped;
      continue;
    }
    const auto t0 = std::chrono::steady_clock::now();
    HPXEINST h = scorefit_road::score_item(pxe, r.set == "word" ? "read_word" : "read_sentence", paper, wav);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (h == 0) {
      ++failed;
      continue;
    }
    scorefit::score_row row;
    scorefit_road::read_score_row(pxe, h, &row);
    if (!words_path.empty()) words += ear_words(h, r);
    pxe.pxeDestroyInstance(&h);
    if (!totals_path.empty()) {
      std::string codes;
      for (const scorefit::score_row::word& w : row.words) codes += (codes.empty() ? "" : ",") + std::to_string(w.dp_message);
      char nums[64];
      std::snprintf(nums, sizeof nums, "%d\t%.4f", row.exception, row.total);
      totals += std::to_string(r.index) + "\t" + (r.held_out ? "held_out" : "fitting") + "\t" + r.kind + "\t" + r.prompt +
                "\t" + r.reference + "\t" + r.said + "\t" + nums + "\t" + codes + "\n";
    }
    table[r.index] = std::move(row);
    ++scored;
    cost.push_back(ms);
    cost_share.push_back(ms / 10.0 / (static_cast<double>(wav.size() - 44) / 32000.0));
  }
  pxe.pxeUninitialize();
  if (!totals_path.empty()) testutil::WriteText(fs::absolute(totals_path).string(), totals);
  if (!words_path.empty()) testutil::WriteText(fs::absolute(words_path).string(), words);
  testutil::WriteText(fs::absolute(out_path).string(), scorefit::real_feature_table(scorefit::real_table_rows(rows, table)));
  std::printf("scorefit_real_table: %d answers scored, %d left out (no reading or recording), %d failed, %d bad lines\n",
              scored, skipped, failed, bad);
  if (!cost.empty()) {
    std::sort(cost.begin(), cost.end());
    std::sort(cost_share.begin(), cost_share.end());
    std::printf("scorefit_real_table: per answer in process (the offline evaluation to its end) median %.1f ms, 90th "
                "percentile %.1f ms; %.2f %% of the recording's length at the median, %.2f %% at the 90th percentile\n",
                cost[cost.size() / 2], cost[cost.size() * 9 / 10], cost_share[cost_share.size() / 2],
                cost_share[cost_share.size() * 9 / 10]);
  }
  return failed ? 1 : 0;
}
