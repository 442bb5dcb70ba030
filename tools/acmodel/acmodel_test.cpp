// The English acoustic model as the build stages it, read back through the HMM-set resource:
// phone table, shared states of joined and alias phones, the HMM list against the resource's own
// look-up, the dictionaries against the phone table, the decoder's integer state scores against
// the float mixtures, a source model taken over without refit, reruns and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_dict_res.h"
#include "engine/res/acoustic/hmm_res.h"
#include "tests/engine/res/testutil/res_files.h"
#include "engine/trellis/decoder/state_score.h"
#include "engine/trellis/lm_dict.h"
#include "engine/trellis/trvd_types.h"

namespace fs = std::filesystem;

namespace {

using sres::test::read_file;
using sres::test::temp_folder;
using sres::test::write_file;

const fs::path k_staged = fs::path(VEK_ENGINE_HOME) / "data" / "en";
const std::vector<std::string> k_phones = {
    "aa", "ae",  "ah",     "ao",   "ar", "aw", "ax", "ay", "b",  "ch", "d",    "dh", "dr", "dz",
    "eh", "er",  "ey",     "f",    "fil", "filler", "filv", "g", "hh", "ih", "ir", "iy", "jh", "k",
    "l",  "m",   "n",      "ng",   "oo", "ow", "oy", "p",  "r",  "s",  "sh",   "sil", "silv", "sp",
    "t",  "th",  "tr",     "ts",   "uh", "ur", "uw", "v",  "w",  "y",  "z",    "zh"};

std::unique_ptr<sres::hmm_res> load_model(const std::string& path) {
  auto r = std::make_unique<sres::hmm_res>();
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_binary);
  EXPECT_EQ(r->load(&cfg), 0) << path;
  return r;
}

// Runs the tool; its exit code.
int run_tool(const std::string& args) {
  const std::string cmd = std::string("OPENBLAS_NUM_THREADS=1 PYTHONDONTWRITEBYTECODE=1 '") + ACMODEL_PYTHON + "' '" + ACMODEL_PY +
                          "' --quiet --acblob '" + ACBLOB_PATH + "' " + args;
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::vector<int> state_ids(const sres::hmm_def* h) {
  std::vector<int> ids;
  for (std::uint32_t i = 0; h && i + 2 < h->state_count; ++i) ids.push_back(h->states[i]->id);
  return ids;
}

// Data lines of a text resource ("[data]" onwards), each split at the first blank.
std::map<std::string, std::string> list_entries(const std::string& path) {
  std::map<std::string, std::string> out;
  std::istringstream in(read_file(path));
  std::string line;
  bool data = false;
  while (std::getline(in, line)) {
    if (line == "[data]") {
      data = true;
      continue;
    }
    if (!data) continue;
    const std::size_t sp = line.find(' ');
    if (sp != std::string::npos) out[line.substr(0, sp)] = line.substr(sp + 1);
  }
  return out;
}

// ---- scores: the decoder's integer state score against the float mixture --------------------

struct score_gaps {
  std::vector<double> one, many;  // |integer - float| in nats, single- and multi-Gaussian states
  int clipped = 0;                 // frames with a feature beyond the frame's range (not compared)
};

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// Frames drawn from each state's float mixture (as the resource derives it), scored both ways:
// the float log density of the frame, and the decoder's score of the frame quantised with the
// model's feature scale (acoustic scale 1; the score is half the log density in 1/256 nat).
score_gaps compare_scores(sres::hmm_res& res, int frames_per_state) {
  score_gaps gaps;
  std::vector<float> scale(40, 0.0f);
  res.GetFeatureScale(scale.data());
  auto inst = std::make_unique<trvd_inst>();
  std::memset(inst.get(), 0, sizeof(trvd_inst));
  inst->m_pAcModel = res.GetACHMMSet();
  inst->m_fAcScale = 1.0f;
  const int dims = static_cast<int>(res.GetVecSize());
  std::mt19937 rng(7);
  std::normal_distribution<double> normal;
  for (std::uint32_t s = 0; s < res.GetStateNum(); ++s) {
    const sres::hmm_state* st = res.GetState(static_cast<std::int32_t>(s));
    if (!st || st->mix_count == 0) continue;
    std::vector<double> w;
    for (std::uint32_t k = 0; k < st->mix_count; ++k) w.push_back(std::exp(st->mixes[k]->term));
    std::discrete_distribution<int> pick(w.begin(), w.end());
    for (int f = 0; f < frames_per_state; ++f) {
      const sres::hmm_mix* g = st->mixes[pick(rng)];
      std::vector<double> x(dims);
      trvd_frame_slot slot{};
      bool clipped = false;
      for (int d = 0; d < dims; ++d) {
        x[d] = g->mean[d] + normal(rng) / std::sqrt(g->ivar[d]);
        const float q = static_cast<float>(x[d]) * scale[d] * 16384.0f;
        clipped = clipped || q >= 16384.0f || q < -16384.0f;
        slot.feat[d] = q >= 16384.0f    ? 16383
                       : q < -16384.0f  ? -16383
                                        : static_cast<std::int16_t>(q >= 0 ? q + 0.5f : q - 0.5f);
      }
      double best = -1e300, sum = 0;
      std::vector<double> ll(st->mix_count);
      for (std::uint32_t k = 0; k < st->mix_count; ++k) {
        const sres::hmm_mix* m = st->mixes[k];
        double quad = 0;
        for (int d = 0; d < dims; ++d) quad += (x[d] - m->mean[d]) * (x[d] - m->mean[d]) * m->ivar[d];
        ll[k] = m->term - 0.5 * (m->gconst + quad);
        best = std::max(best, ll[k]);
      }
      for (double v : ll) sum += std::exp(v - best);
      const double want = best + std::log(sum);
      const trvd_frame_slot* frames[1] = {&slot};
      std::int16_t out = 0;
      trellis::score_state_frames(inst.get(), static_cast<std::int32_t>(s), frames, 1, &out);
      if (out <= -32768 || out >= 32767) continue;  // beyond the score's range
      if (clipped) {
        ++gaps.clipped;
        continue;
      }
      (st->mix_count == 1 ? gaps.one : gaps.many).push_back(std::fabs(2.0 * out / 256.0 - want));
    }
  }
  return gaps;
}

// ---- the staged model -------------------------------------------------------------------------

class StagedModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ci_ = load_model((k_staged / "am_en_us_ci.hmm").string()).release();
    if (ACMODEL_CD) cd_ = load_model((k_staged / "am_en_us.hmm").string()).release();
  }
  static void TearDownTestSuite() {
    delete ci_;
    delete cd_;
    ci_ = cd_ = nullptr;
  }
  // The model the HMM list goes with.
  static sres::hmm_res& listed() { return cd_ ? *cd_ : *ci_; }
  static sres::hmm_res* ci_;
  static sres::hmm_res* cd_;
};
sres::hmm_res* StagedModel::ci_ = nullptr;
sres::hmm_res* StagedModel::cd_ = nullptr;

TEST_F(StagedModel, PhoneTableAndHeads) {
  for (sres::hmm_res* r : {ci_, cd_}) {
    if (!r) continue;
    EXPECT_EQ(r->GetModelForm(), 3u);
    EXPECT_EQ(r->GetVecSize(), 39u);
    EXPECT_EQ(r->GetPackVecSize(), 40);
    const sres::hmm_set_head* set = r->GetHMMSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->phone_count, k_phones.size());
    for (std::size_t p = 0; p < k_phones.size(); ++p) {
      EXPECT_STREQ(set->phone_names[p], k_phones[p].c_str());
      EXPECT_EQ(r->GetPhoneId(k_phones[p].c_str()), static_cast<std::int32_t>(p));
    }
    EXPECT_EQ(r->GetPhoneId("sil"), 39);
    EXPECT_EQ(r->GetACHMMSet()->score_shift, 8);
  }
  EXPECT_EQ(ci_->GetStateNum(), 126u);  // 42 source phones of 3 states
  EXPECT_EQ(ci_->GetHMMSet()->hmm_count, k_phones.size());
}

TEST_F(StagedModel, JoinedAndAliasPhonesShareTheirPartsStates) {
  auto ci = [](const char* p) { return state_ids(ci_->GetHMMByPhoneNames("sil", p, "sil")); };
  struct row {
    const char* phone;
    std::vector<int> want;
  };
  const row rows[] = {
      {"ar", {ci("eh")[0], ci("eh")[1], ci("er")[2]}}, {"ir", {ci("ih")[0], ci("ih")[1], ci("er")[2]}},
      {"ur", {ci("uh")[0], ci("uh")[1], ci("er")[2]}}, {"tr", {ci("t")[0], ci("t")[2], ci("r")[1]}},
      {"dr", {ci("d")[0], ci("d")[2], ci("r")[1]}},    {"ts", {ci("t")[0], ci("t")[2], ci("s")[1]}},
      {"dz", {ci("d")[0], ci("d")[2], ci("z")[1]}},    {"ax", ci("ah")},
      {"oo", ci("aa")},                                {"sp", {ci("sil")[1]}},
      {"silv", ci("sil")},                             {"filler", ci("fil")},
  };
  for (const row& r : rows) EXPECT_EQ(ci(r.phone), r.want) << r.phone;
  EXPECT_NE(ci("filv"), ci("fil"));
  // Transitions follow the states: ar's last state leaves as er's does.
  const sres::hmm_def* ar = ci_->GetHMMByPhoneNames("sil", "ar", "sil");
  const sres::hmm_def* er = ci_->GetHMMByPhoneNames("sil", "er", "sil");
  ASSERT_TRUE(ar && er);
  EXPECT_FLOAT_EQ(ar->states[2]->self_loop, er->states[2]->self_loop);
}

TEST_F(StagedModel, HmmListNamesTheResourcesOwnModels) {
  const auto list = list_entries((k_staged / "hmm_list.txt").string());
  EXPECT_EQ(list.size(), k_phones.size() * k_phones.size() * k_phones.size() + k_phones.size());
  for (const char* logical : {"k-ah+t", "sil-k+ae", "s-tr+iy", "t-sp+d", "b-ar+sil", "sil-sil+sil", "sil"}) {
    SCOPED_TRACE(logical);
    ASSERT_TRUE(list.count(logical));
    const sres::hmm_def* h = listed().GetHMMByName(logical);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->name, list.at(logical));
    // The physical name leads back to the same model.
    EXPECT_EQ(listed().GetHMMByName(list.at(logical).c_str()), h);
  }
  // The list loads as the HMM dictionary resource and answers the same.
  sres::hmm_dict_res dict;
  sres::sr_res_cfg cfg;
  const std::string path = (k_staged / "hmm_list.txt").string();
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  ASSERT_EQ(dict.load(&cfg), 0);
  std::string value;
  ASSERT_TRUE(dict.Lookup("k-ah+t", &value));
  EXPECT_EQ(value, list.at("k-ah+t"));
}

TEST_F(StagedModel, DictionariesUseOnlyTablePhones) {
  const std::set<std::string> table(k_phones.begin(), k_phones.end());
  std::istringstream in(read_file((k_staged / "trellis_dict.txt").string()));
  std::string line;
  std::map<std::string, int> prons;
  int lines = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word, phone;
    words >> word;
    ASSERT_FALSE(word.empty());
    EXPECT_EQ(word.find('('), std::string::npos) << line;
    int n = 0;
    while (words >> phone) {
      ++n;
      ASSERT_TRUE(table.count(phone)) << line;
    }
    ASSERT_GT(n, 0) << line;
    ++prons[word];
    ++lines;
  }
  EXPECT_GT(lines, 130000);
  // The decoder's dictionary builder takes the text over the model's phone table.
  trellisres::LmDict lm(ci_->GetACHMMPhone());
  ASSERT_TRUE(lm.ready());
  ASSERT_EQ(lm.LoadFromTextFile((k_staged / "trellis_dict.txt").string().c_str()), 0);
  EXPECT_EQ(lm.prn_count(), lines + 5);
  EXPECT_EQ(lm.word_count(), static_cast<std::int32_t>(prons.size()) + 5);
  EXPECT_GE(lm.word_id("hello"), 5);
  EXPECT_EQ(lm.word_id("sil"), -1);  // reserved names are left out of the text
  // Its blob loads back (a text word "sil" would collide with the built-in one).
  std::int32_t size = 0;
  ASSERT_EQ(lm.GetMemorySize(0, &size), 0);
  std::vector<unsigned char> blob(static_cast<std::size_t>(size));
  ASSERT_EQ(lm.SaveToMemory(blob.data(), size, 0), 0);
  trellisres::LmDict again(ci_->GetACHMMPhone());
  EXPECT_EQ(again.LoadFromMemory(blob.data(), size), 0);
  EXPECT_EQ(again.word_id("hello"), lm.word_id("hello"));
  EXPECT_EQ(prons["read"], 2);  // alternates kept
  EXPECT_EQ(prons["hello"], 2);
  const auto embed = read_file((k_staged / "embed_dict.txt").string());
  EXPECT_NE(embed.find("\nhello|hh ah l ow|hh eh l ow\n"), std::string::npos);
  // The error list: no entries for silence and fillers, the known confusions present.
  const auto errors = read_file((k_staged / "error_list.txt").string());
  EXPECT_EQ(errors.find("\nsil|"), std::string::npos);
  EXPECT_NE(errors.find("\nth|s|f|"), std::string::npos);
  EXPECT_NE(errors.find("\nv|w|"), std::string::npos);
  // The insertable phones: the dictionary's 12 most frequent consonants and lax vowels.
  EXPECT_NE(errors.find("\nnull|ah|n|ih|s|l|t|r|k|d|m|z|eh\n"), std::string::npos);
  EXPECT_FALSE(read_file((k_staged / "LICENSE.am_en_us.txt").string()).empty());
}

TEST_F(StagedModel, DecoderScoresFollowTheFloatMixtures) {
  const score_gaps g = compare_scores(*ci_, 40);
  std::printf("en-us CI: %zu frames compared, %d clipped; median %.4f, p99 %.4f nat\n", g.many.size(), g.clipped,
              percentile(g.many, 0.5), percentile(g.many, 0.99));
  ASSERT_GT(g.many.size(), 1000u);
  EXPECT_LE(percentile(g.many, 0.5), 0.05);
  EXPECT_LE(percentile(g.many, 0.99), 0.3);
  if (cd_) {
    const score_gaps c = compare_scores(*cd_, 2);
    std::printf("en-us CD: %zu frames compared, %d clipped; median %.4f, p99 %.4f nat\n", c.many.size(), c.clipped,
                percentile(c.many, 0.5), percentile(c.many, 0.99));
    EXPECT_LE(percentile(c.many, 0.5), 0.05);
    EXPECT_LE(percentile(c.many, 0.99), 0.3);
  }
}

// ---- a single-Gaussian source model taken over as it is -------------------------------------

// The source's float file: counts, then floats.
std::vector<float> read_source_floats(const std::string& path, std::vector<int>* counts) {
  const std::string data = read_file(path);
  const std::size_t at = data.find("endhdr\n");
  if (at == std::string::npos) return {};
  std::size_t p = at + 7 + 4;  // the byte-order word
  auto int32 = [&] {
    std::int32_t v = 0;
    std::memcpy(&v, data.data() + p, 4);
    p += 4;
    return v;
  };
  for (int i = 0; i < 4; ++i) counts->push_back(int32());  // codebooks, streams, densities, width
  const std::int32_t total = int32();
  std::vector<float> out(static_cast<std::size_t>(total));
  if (p + 4 * out.size() > data.size()) return {};
  std::memcpy(out.data(), data.data() + p, 4 * out.size());
  return out;
}

TEST(AcmodelTool, SingleGaussianModelRoundTrips) {
  temp_folder a, b;
  std::string ones;
  for (int d = 0; d < 39; ++d) ones += "1 ";
  write_file(a.file("gains"), ones);
  const std::string common = std::string("--ci --no-refit --no-lists --name an4.hmm --gains '") + a.file("gains") +
                             "' --model '" + ACMODEL_TESTDATA + "'";
  ASSERT_EQ(run_tool(common + " --out '" + a.path() + "'"), 0);
  ASSERT_EQ(run_tool(common + " --out '" + b.path() + "'"), 0);
  const std::string bytes = read_file(a.file("an4.hmm"));
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes, read_file(b.file("an4.hmm")));  // a rerun writes the same bytes

  std::vector<int> mc, vc;
  const auto means = read_source_floats(std::string(ACMODEL_TESTDATA) + "/means", &mc);
  const auto vars = read_source_floats(std::string(ACMODEL_TESTDATA) + "/variances", &vc);
  ASSERT_EQ(mc, (std::vector<int>{102, 1, 1, 39}));
  ASSERT_EQ(means.size(), 102u * 39u);
  auto r = load_model(a.file("an4.hmm"));
  ASSERT_EQ(r->GetStateNum(), 102u);
  // Engine dimension e holds source dimension src(e): c1..c12 before c0, in each block. Means
  // are within half a step of their quantiser (1 / (16384 c)), precisions (the square root of
  // the inverse variance) within half a step of theirs (c / 64).
  auto src = [](int e) { return e % 13 == 12 ? e - 12 : e + 1; };
  std::vector<float> scale(40, 0.0f);
  r->GetFeatureScale(scale.data());
  double worst_mean = 0, worst_prec = 0, worst_var = 0;
  for (int s = 0; s < 102; ++s) {
    const sres::hmm_state* st = r->GetState(s);
    ASSERT_TRUE(st && st->mix_count == 1) << s;
    for (int e = 0; e < 39; ++e) {
      const double c = scale[e], v = vars[s * 39 + src(e)];
      worst_mean = std::max(worst_mean, std::fabs(double{st->mixes[0]->mean[e]} - means[s * 39 + src(e)]) * 16384.0 * c);
      worst_prec = std::max(worst_prec, std::fabs(std::sqrt(double{st->mixes[0]->ivar[e]}) - 1.0 / std::sqrt(v)) * 64.0 / c);
      worst_var = std::max(worst_var, std::fabs(1.0 / st->mixes[0]->ivar[e] - v) / v);
    }
  }
  std::printf("an4: worst mean %.3f and precision %.3f steps; worst relative variance %.5f\n", worst_mean, worst_prec,
              worst_var);
  EXPECT_LE(worst_mean, 0.5 + 1e-3);
  EXPECT_LE(worst_prec, 0.5 + 1e-3);
  // The decoder's distance rounds each dimension to 1/32 of a standard deviation: its score
  // follows the float density within a few hundredths of a nat for frames inside the range.
  const score_gaps g = compare_scores(*r, 40);
  std::printf("an4: %zu frames compared, %d clipped; median %.4f, p99 %.4f, max %.4f nat\n", g.one.size(), g.clipped,
              percentile(g.one, 0.5), percentile(g.one, 0.99), percentile(g.one, 1.0));
  ASSERT_GT(g.one.size(), 1000u);
  EXPECT_LE(percentile(g.one, 0.5), 0.05);
  EXPECT_LE(percentile(g.one, 0.99), 0.3);
}

TEST(AcmodelTool, RefusesAndStagesNothing) {
  temp_folder dir;
  write_file(dir.file("bad.dict"), "hello HH AH L OW\nzorp Z QQ R P\n");
  fs::create_directories(dir.file("broken"));
  for (const char* f : {"mdef", "means", "mixture_weights", "transition_matrices", "feat.params"})
    fs::copy_file(std::string(ACMODEL_TESTDATA) + "/" + f, dir.file("broken") + "/" + f);
  const std::string vars = read_file(std::string(ACMODEL_TESTDATA) + "/variances");
  write_file(dir.file("broken") + "/variances", vars.substr(0, vars.size() / 2));
  struct row {
    const char* what;
    std::string args;
  } rows[] = {
      {"a dictionary phone outside the table", "--dict '" + dir.file("bad.dict") + "'"},
      {"a cut source file", "--model '" + dir.file("broken") + "' --no-lists"},
      {"no source model", "--model '" + dir.file("none") + "'"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string out = dir.file("out");
    fs::remove_all(out);
    fs::create_directories(out);
    EXPECT_NE(run_tool("--ci --no-refit --model '" + std::string(ACMODEL_TESTDATA) + "' --out '" + out + "' " + r.args),
              0);
    EXPECT_TRUE(fs::is_empty(out));
  }
}

}  // namespace
