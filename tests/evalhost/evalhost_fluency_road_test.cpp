// Road test of the duration and fluency features: the staged host scores espeak-ng readings of one
// sentence at 120, 175 and 260 words a minute and the 175 reading with one-second pauses inserted
// (sox "pad"), then a LibriVox clip of pocketsphinx-testdata, in one host session over the shipped
// read_sentence chain with the package's duration model. The feature sub-module writes each
// sentence's features to its debug file ("output_ftr_by_sent") and the aligner its label file
// ("is_output_result"); the test reads both after each answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/evalhost/testutil/label_file.h"
#include "tests/evalhost/testutil/mark_session.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/run_program.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tests/engine/api/testutil/category_override.h"

namespace {

using evalhost_test::Received;
namespace fs = std::filesystem;

const char* const k_text = "The children played happily in the park after school.";

void set_unit_key(const evalhost_test::staged_host& staged, const std::string& unit, const std::string& section,
                  const std::string& key, const std::string& value) {
  pexapi_test::set_unit_key(staged.home.root / "cfg" / unit, section, key, value);
}

using espeak_fixture::padded_wav;

std::vector<std::int16_t> samples_of(const std::string& wav) {
  std::vector<std::int16_t> out;
  if (wav.size() <= 44) return out;
  out.resize((wav.size() - 44) / 2);
  std::memcpy(out.data(), wav.data() + 44, out.size() * 2);
  return out;
}

// The first file of that name below root, read and removed (empty when there is none).
std::string take_file(const fs::path& root, const std::string& name) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().filename() == name) {
      const fs::path path = it->path();
      const std::string text = testutil::ReadText(path.string());
      fs::remove(path, ec);
      return text;
    }
  return {};
}

// The sentence features of the debug file: a line of names, a line of values (tab-ended).
std::map<std::string, double> sentence_features(const std::string& text) {
  std::map<std::string, double> out;
  std::istringstream in(text);
  std::string names, values;
  if (!std::getline(in, names) || !std::getline(in, values)) return out;
  std::istringstream n(names), v(values);
  for (std::string name, value; std::getline(n, name, '\t') && std::getline(v, value, '\t');)
    if (!name.empty()) out[name] = std::strtod(value.c_str(), nullptr);
  return out;
}

// What one answer left: the result reply, the sentence's features, the aligner's records.
struct answer {
  Received result;
  std::string recognition;  // the recognition's debug file of the phones' confidences
  std::map<std::string, double> features;
  std::vector<evalhost_test::label_record> labels;
};

// One host session scoring each (paper text, wav bytes) in turn, with what each answer left.
std::vector<answer> mark_all(const evalhost_test::staged_host& staged,
                             const std::vector<std::pair<std::string, std::string>>& items) {
  std::vector<answer> out;
  evalhost_test::mark_session(staged, "VekFluencyClient", items, [&](std::size_t, const Received& result) {
    answer a;
    a.result = result;
    // The modules' debug files are in the engine's log folder.
    a.features = sentence_features(take_file(staged.home.root / "log", "per_sent_ftr.feature_str"));
    a.recognition = take_file(staged.home.root / "log", "on_1st_rec_rec_gwpp.mlf");
    const std::string labels = evalhost_test::label_file(staged);
    if (!labels.empty()) {
      a.labels = evalhost_test::read_label_file(labels);
      fs::remove(labels);
    }
    out.push_back(a);
  });
  return out;
}

// The package's duration model: "<phone>_mean" and "<phone>_var" by name.
std::map<std::string, float> duration_table(const evalhost_test::staged_host& staged) {
  std::map<std::string, float> out;
  std::istringstream in(testutil::ReadText((staged.home.root / "data" / "en" / "time_gauss.txt").string()));
  bool data = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "[data]") {
      data = true;
      continue;
    }
    const std::size_t tab = line.find('\t');
    if (data && tab != std::string::npos) out[line.substr(0, tab)] = std::strtof(line.c_str() + tab + 1, nullptr);
  }
  return out;
}

bool is_phone(const evalhost_test::label_record& r) { return !evalhost_test::is_silence(r.name) && r.end > r.first; }

// A record's end as the recognition tree holds it: the phone's last frame (the label file's end is
// one past it), so a phone of n frames in the label file lasts n - 1 in the features.
int tree_end(const evalhost_test::label_record& r) { return r.end - 1; }

// time_gauss from the label file: the mean log density of ln(frames) of the aligned phones under
// their log-normal models (a phone of no frames in the tree counts in the divisor only).
double time_gauss_of(const std::vector<evalhost_test::label_record>& labels, const std::map<std::string, float>& table) {
  float n = 0.0f, d = 0.0f;
  for (const auto& r : labels) {
    if (!is_phone(r)) continue;
    d += 1.0f;
    const auto m = table.find(r.name + "_mean"), v = table.find(r.name + "_var");
    if (m == table.end() || v == table.end() || !(v->second > 0.0f)) continue;
    const int frames = tree_end(r) - r.first;
    if (frames <= 0) continue;  // no duration to score
    const float x = std::log(static_cast<float>(frames));
    if (std::fabs(x - m->second) < 0.001f) continue;
    n += -(x - m->second) * (x - m->second) / (2.0f * v->second) - 0.5f * std::log(6.2831855f * v->second);
  }
  return d == 0.0f ? 0.0 : n / d;
}

// long_sil_ratio from the label file: gaps between the aligned phones, longer than 30 frames
// between words (60 after a sentence's last phone), per phone.
double long_sil_ratio_of(const std::vector<evalhost_test::label_record>& labels) {
  std::vector<evalhost_test::label_record> ph;
  for (const auto& r : labels)
    if (is_phone(r)) ph.push_back(r);
  if (ph.empty()) return 1.0;
  int pauses = 0;
  for (std::size_t i = 0; i + 1 < ph.size(); ++i) {
    const int gap = ph[i + 1].first - tree_end(ph[i]);
    if (ph[i + 1].sentence != ph[i].sentence ? gap > 60 : (ph[i + 1].word != ph[i].word && gap > 30)) ++pauses;
  }
  return static_cast<double>(pauses) / static_cast<double>(ph.size());
}

TEST(FluencyRoad, RatesAndPausesMoveTheDurationAndFluencyFeatures) {
  const std::vector<espeak_fixture::recording> readings = espeak_fixture::read_list("fluency_road");
  ASSERT_EQ(readings.size(), 3u) << "the build's espeak-ng readings (target espeak_fixtures)";
  for (const auto& r : readings) ASSERT_FALSE(r.samples.empty()) << r.name;
  const espeak_fixture::recording& mid = readings[1];
  ASSERT_GE(mid.word_ms.size(), 7u);

  evalhost_test::staged_host staged;
  set_unit_key(staged, "decinvoke.cfu", "sub_module\\strategy", "is_output_result", "true");
  // The category unit is enciphered in the home: the shipped text with the debug file switched on.
  std::string category = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/read_sentence.cfu");
  const std::size_t debug = category.find("\noutput_ftr_by_sent = false\n");
  ASSERT_NE(debug, std::string::npos);
  category.replace(debug, 28, "\noutput_ftr_by_sent = true\n");
  testutil::WriteText((staged.home.root / "cfg" / "category" / "read_sentence.cfu").string(),
                      encipher_for_engine(category, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));

  // The 175 reading with a second of silence before the 4th and the 7th word ("happily", "park").
  const std::string plain = staged.dir.path() + "/plain.wav", paused = staged.dir.path() + "/paused.wav";
  testutil::WriteText(plain, mid.wav);
  char at4[32], at7[32];
  std::snprintf(at4, sizeof at4, "1@%.3f", mid.word_ms[3] / 1000.0);
  std::snprintf(at7, sizeof at7, "1@%.3f", mid.word_ms[6] / 1000.0);
  ASSERT_EQ(testutil::RunProgram({"sox", plain, paused, "pad", at4, at7}), 0) << "sox (scripts/packages.txt)";
  const std::vector<std::int16_t> paused_samples = samples_of(testutil::ReadText(paused));
  ASSERT_NEAR(static_cast<double>(paused_samples.size()), static_cast<double>(mid.samples.size() + 32000), 2.0);

  const std::string clip_dir = "/usr/share/pocketsphinx/test/data/librivox/";
  const std::string clip = testutil::ReadText(clip_dir + "sense_and_sensibility_01_austen_64kb-0880.wav");
  ASSERT_GT(clip.size(), 44u) << "pocketsphinx-testdata";

  const std::vector<answer> answers = mark_all(staged, {{k_text, padded_wav(readings[0].samples)},
                                                        {k_text, padded_wav(readings[1].samples)},
                                                        {k_text, padded_wav(readings[2].samples)},
                                                        {k_text, padded_wav(paused_samples)},
                                                        {"He was not an ill disposed young man.", clip}});
  ASSERT_EQ(answers.size(), 5u);
  const char* const what[5] = {"120 wpm", "175 wpm", "260 wpm", "175 wpm with pauses", "LibriVox clip"};
  const int expected_words[5] = {9, 9, 9, 9, 8};
  int complete = 0;
  const std::map<std::string, float> table = duration_table(staged);
  ASSERT_GT(table.size(), 40u) << "the package's duration model (tools/durmodel)";
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(what[i]);
    const answer& a = answers[static_cast<std::size_t>(i)];
    EXPECT_EQ(a.result.c("msgcode"), "0") << a.result.text;
    ASSERT_FALSE(a.labels.empty());
    EXPECT_FALSE(a.recognition.empty());
    for (const char* f : {"ros", "time_gauss", "rsp_time_gauss", "long_sil_ratio", "sil_len", "fluency", "sent_improper_cnt",
                          "sent_fluency", "sent_dur", "sent_accuracy", "word_gwpp", "sent_word_cnt"}) {
      ASSERT_EQ(a.features.count(f), 1u) << f;
      EXPECT_TRUE(std::isfinite(a.features.at(f))) << f;
    }
    // The features the sub-module computed are the label file's (rsp_time_gauss: every aligned
    // phone, read or replaced as the recognition found it), where the label file holds every word
    // of the paper: the streaming aligner's file can lack the words after its last sentence commit
    // (it did after the inserted pauses).
    std::set<int> words;
    for (const auto& r : a.labels)
      if (is_phone(r)) words.insert(r.word);
    if (static_cast<int>(words.size()) == expected_words[i]) {
      ++complete;
      EXPECT_NEAR(a.features.at("rsp_time_gauss"), time_gauss_of(a.labels, table), 1e-4);
      EXPECT_NEAR(a.features.at("long_sil_ratio"), long_sil_ratio_of(a.labels), 1e-4);
    }
    EXPECT_LT(a.features.at("time_gauss"), 0.0);
  }
  EXPECT_GE(complete, 3);
  const auto f = [&](int i, const char* name) { return answers[static_cast<std::size_t>(i)].features.at(name); };
  std::printf("fluency road: %-22s %8s %10s %14s %8s %8s %12s\n", "", "ros", "time_gauss", "long_sil_ratio", "sil_len",
              "fluency", "improper_cnt");
  for (int i = 0; i < 5; ++i)
    std::printf("fluency road: %-22s %8.4f %10.4f %14.4f %8.4f %8.4f %12.1f\n", what[i], f(i, "ros"),
                f(i, "time_gauss"), f(i, "long_sil_ratio"), f(i, "sil_len"), f(i, "fluency"), f(i, "sent_improper_cnt"));
  // Speed: "ros" (voiced frames per phone) falls as the reading's rate rises; the durations fit the
  // model best at the rates it was built from (150-200 words a minute).
  EXPECT_GT(f(0, "ros"), f(1, "ros"));
  EXPECT_GT(f(1, "ros"), f(2, "ros"));
  EXPECT_GT(f(1, "time_gauss"), f(0, "time_gauss"));
  EXPECT_GT(f(1, "time_gauss"), f(2, "time_gauss"));
  // Pauses: more long silences and disfluencies, less fluency.
  EXPECT_GT(f(3, "long_sil_ratio"), f(1, "long_sil_ratio"));
  EXPECT_GT(f(3, "sent_improper_cnt"), f(1, "sent_improper_cnt"));
  EXPECT_LT(f(3, "fluency"), f(1, "fluency"));
}

}  // namespace
