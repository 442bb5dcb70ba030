// Road test: the speaker adaptation through the engine interface as a host drives it. A private
// engine home whose read_sentence category runs "on_1st_fa|on_1st_rec|rej|adp|off_2ndfa_after_adp"
// (an override of the sentence unit) aligns the build's espeak-ng reading of 24 words read
// twice, as synthesised and with every frame the decoding reads moved by a known affine map (the
// speech module's test hook "mfcc_off_cmn\frame_affine": a speaker the model has not heard); the
// adaptation takes the recognition paper's sentences ("sent_segment"), the user model holds the
// transform, and the whole-item alignment after it runs on the adapted set: its log likelihood
// per frame is higher than the first pass's and its word starts are not further from the
// synthesiser's word events. The instance's user model is saved (pxeSaveUserModel), loaded and
// bound into a new instance (pxeLoadUserModel, pxeBindUserModel), which reads the same recording
// and gives the same second pass; no matrix resource outlives its instance. The aligners' label
// files (is_output_result) carry the passes. The shipped read_chapter unit adapts as it stands
// (its own case). Each case in a process of its own (three shards).
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/api/testutil/adapt_unit.h"
#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/label_words.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

using namespace pexapi_test;


// A pass's label file below the home: its words and its log likelihood per frame (all units).
struct pass {
  std::vector<word_span> words;
  double per_frame = 0.0;
  bool found = false;
};

pass read_pass(const fs::path& root, const std::string& file) {
  pass out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file() || it->path().filename() != file) continue;
    out.found = true;
    out.words = words_of(it->path());
    std::ifstream in(it->path());
    double score = 0.0;
    long frames = 0;
    for (std::string line; std::getline(in, line);) {
      std::istringstream t(line);
      int first = 0, last = 0;
      std::string name, second;
      double s = 0.0;
      if (!(t >> first >> last >> name >> second >> s) || last <= first) continue;
      score += s;
      frames += last - first;
    }
    out.per_frame = frames ? score / static_cast<double>(frames) : 0.0;
  }
  return out;
}

// The mean phone posterior (gwpp) of each sentence of a result's recognised paper, as the
// adaptation's sentence selection reads it.
std::vector<double> sentence_gwpp(const std::string& xml) {
  std::vector<double> means;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS) return means;
  std::vector<const tinyxml2::XMLElement*> stack{doc.RootElement()};
  std::vector<const tinyxml2::XMLElement*> sentences;
  while (!stack.empty()) {
    const tinyxml2::XMLElement* e = stack.back();
    stack.pop_back();
    if (!e) continue;
    if (std::string(e->Name()) == "sentence") {
      sentences.push_back(e);
      continue;
    }
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) stack.push_back(c);
  }
  for (auto it = sentences.rbegin(); it != sentences.rend(); ++it) {
    double sum = 0.0;
    int n = 0;
    std::vector<const tinyxml2::XMLElement*> inner{*it};
    while (!inner.empty()) {
      const tinyxml2::XMLElement* e = inner.back();
      inner.pop_back();
      if (std::string(e->Name()) == "phone" && e->Attribute("gwpp")) {
        sum += e->DoubleAttribute("gwpp");
        ++n;
      }
      for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) inner.push_back(c);
    }
    if (n > 0) means.push_back(sum / n);
  }
  return means;
}

// The total on a result's recognised paper's root (-1 without one).
double chapter_total(const std::string& xml) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return -1.0;
  const tinyxml2::XMLElement* e = doc.RootElement()->FirstChildElement("read_chapter");
  e = e ? e->FirstChildElement("rec_paper") : nullptr;
  e = e ? e->FirstChildElement("read_chapter") : nullptr;
  return e ? e->DoubleAttribute("total_score", -1.0) : -1.0;
}

void clear_labels(const fs::path& root) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".mlf") files.push_back(it->path());
  for (const fs::path& p : files) fs::remove(p, ec);
}

// One read_sentence item; with `bind_file`, the user model of that file loaded and bound first;
// with `save_file`, the instance's user model saved after the item.
// With `xml`, the item's result XML is kept there.
void run_item(const pexapi_lib& pxe, const engine_home& home, const std::string& paper, const std::string& wav,
              const std::string& bind_file, const std::string& save_file, const char* category = "read_sentence",
              std::string* xml = nullptr) {
  clear_labels(home.root);
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  int model = 0;
  if (!bind_file.empty()) {
    ASSERT_EQ(pxe.pxeLoadUserModel(bind_file.c_str(), &model, "reader", nullptr), 0) << home.all_logs().substr(0, 3000);
    ASSERT_EQ(pxe.pxeBindUserModel(h, model, 0), 0) << home.all_logs().substr(0, 3000);
  }
  EXPECT_EQ(pxe.pxeSetParam(h, "category", category, static_cast<int>(std::strlen(category))), 0);
  const int done = finished::count();
  EXPECT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &finished::on_status, nullptr), 0)
      << home.all_logs().substr(0, 3000);
  EXPECT_EQ(pxe.pxeInputAppend(h, wav.data(), static_cast<int>(wav.size())), 0);
  EXPECT_EQ(pxe.pxeInputFinish(h, nullptr), 0);
  EXPECT_TRUE(finished::wait_for(done + 1));
  if (xml) {
    int size = 0;
    EXPECT_EQ(pxe.pxeGetResultXMLSize(h, &size), 0);
    std::vector<char> text(static_cast<std::size_t>(std::max(size, 0)) + 1, '\0');
    if (size > 0) {
      EXPECT_EQ(pxe.pxeGetResultXML(h, text.data(), size + 1, nullptr), 0);
    }
    *xml = text.data();
  }
  if (!save_file.empty()) {
    EXPECT_EQ(pxe.pxeSaveUserModel(h, save_file.c_str(), "reader"), 0) << home.all_logs().substr(0, 3000);
  }
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  if (!bind_file.empty()) {
    EXPECT_EQ(pxe.pxeUnloadUserModel(model), 0);
  }
}

// The reading adapted to, its user model exported and imported; with `moved`, the frames of the
// reading through the speech module's affine hook.
void adapt_and_reimport(bool moved) {
  engine_home home;
  set_unit_key(home.root / "cfg" / "decinvoke.cfu", "sub_module\\strategy", "is_output_result", "true");
  if (moved) {
    const fs::path unit = home.root / "cfg" / "speechproc.cfu";
    testutil::WriteText(unit.string(), testutil::ReadText(unit.string()) +
                                           "\n[mfcc_off_cmn\\frame_affine]\nscale = 0.85\noffset = 1.0\n");
  }
  override_category(home.root, "read_sentence", pexapi_test::k_adapted_read_sentence);
  // The build's reading of 24 words (list fa_submods) twice, half a second before, one between
  // and one after; the synthesiser's word events are the reference word starts.
  const espeak_fixture::recording r = espeak_fixture::find("fa_submods", k_adapt_text);
  ASSERT_EQ(r.word_ms.size(), 24u) << "the fa_submods espeak-ng list was not made";
  std::vector<std::int16_t> samples(8000, 0);
  std::vector<int> starts;
  for (int k = 0; k < 2; ++k) {
    for (const int ms : r.word_ms) starts.push_back(static_cast<int>(samples.size() / 160) + ms / 10);
    samples.insert(samples.end(), r.samples.begin(), r.samples.end());
    samples.insert(samples.end(), 16000, 0);
  }
  const std::string text = std::string(k_adapt_text) + ". " + k_adapt_text + ".";
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(text));
  const std::string wav = espeak_fixture::wav16k(samples);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  const std::string model_file = (home.root / "reader.irp").string();

  run_item(pxe, home, paper, wav, "", model_file);
  const pass first = read_pass(home.root, "on_1st_fa_fa_1st.mlf"), second = read_pass(home.root, "off_2ndfa_after_adp_fa_1st.mlf");
  ASSERT_TRUE(first.found) << home.all_logs().substr(0, 4000);
  ASSERT_TRUE(second.found) << home.all_logs().substr(0, 4000);
  std::printf("%s: log likelihood per frame: first pass %.3f, after the adaptation %.3f\n", moved ? "moved" : "as read",
              first.per_frame, second.per_frame);
  EXPECT_GT(second.per_frame, first.per_frame);
  // The same words, their starts not further from the synthesiser's than the first pass's (on
  // average, within a frame).
  ASSERT_EQ(first.words.size(), starts.size());
  ASSERT_EQ(second.words.size(), starts.size());
  double off_first = 0.0, off_second = 0.0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    off_first += std::abs(first.words[i].first - starts[i]);
    off_second += std::abs(second.words[i].first - starts[i]);
  }
  off_first /= static_cast<double>(starts.size());
  off_second /= static_cast<double>(starts.size());
  std::printf("word starts off the synthesiser's by %.2f frames on average, %.2f after the adaptation\n", off_first,
              off_second);
  EXPECT_LE(off_second, off_first + 1.0);
  ASSERT_TRUE(fs::exists(model_file));
  EXPECT_GT(fs::file_size(model_file), 0u);

  // A new instance with the saved user model bound reads the recording again.
  run_item(pxe, home, paper, wav, model_file, "");
  const pass again = read_pass(home.root, "off_2ndfa_after_adp_fa_1st.mlf");
  ASSERT_TRUE(again.found) << home.all_logs().substr(0, 4000);
  EXPECT_EQ(again.words, second.words);
  EXPECT_NEAR(again.per_frame, second.per_frame, 1e-3);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  // No matrix resource outlives its instance: the engine logs no failed release.
  EXPECT_EQ(home.all_logs().find("release_res failed"), std::string::npos);
}

// The shipped read_chapter unit adapts as it stands: a chapter of two sentences (48 words, well
// over the 24 syllables the adaptation asks for) read right has both sentences taken (their
// phones' mean posterior above the unit's threshold), and the whole-item alignment after the
// adaptation has a higher log likelihood per frame than the first pass; the result XML is the
// chapter's, its two sentences measured by the recognition after the second alignment, and its
// total above that of the same recording scored against another chapter's paper; silence is not
// adapted to and totals 0.
TEST(AdaptRoad, TheShippedChapterUnitAdaptsToAChapterReadRight) {
  engine_home home;
  set_unit_key(home.root / "cfg" / "decinvoke.cfu", "sub_module\\strategy", "is_output_result", "true");
  const espeak_fixture::recording r = espeak_fixture::find("fa_submods", k_adapt_text);
  ASSERT_EQ(r.word_ms.size(), 24u) << "the fa_submods espeak-ng list was not made";
  std::vector<std::int16_t> samples(8000, 0);
  for (int k = 0; k < 2; ++k) {
    samples.insert(samples.end(), r.samples.begin(), r.samples.end());
    samples.insert(samples.end(), 16000, 0);
  }
  const std::string wav = espeak_fixture::wav16k(samples);
  const std::string text = std::string(k_adapt_text) + ". " + k_adapt_text + ".";
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);

  std::string xml;
  run_item(pxe, home, paper_fixture::make_paper(paper_fixture::read_aloud_text(text)), wav, "", "", "read_chapter", &xml);
  const std::vector<double> gwpp = sentence_gwpp(xml);
  for (const double m : gwpp) std::printf("read_chapter: the second pass's sentence gwpp %.3f\n", m);
  const pass first = read_pass(home.root, "on_1st_fa_fa_1st.mlf"), second = read_pass(home.root, "off_2ndfa_after_adp_fa_1st.mlf");
  ASSERT_TRUE(first.found) << home.all_logs().substr(0, 4000);
  ASSERT_TRUE(second.found) << home.all_logs().substr(0, 4000);
  std::printf("read_chapter: log likelihood per frame: first pass %.3f, after the adaptation %.3f\n", first.per_frame,
              second.per_frame);
  EXPECT_GT(second.per_frame, first.per_frame);
  EXPECT_EQ(second.words.size(), first.words.size());
  EXPECT_NE(xml.find("<read_chapter version="), std::string::npos) << xml.substr(0, 2000);
  EXPECT_EQ(gwpp.size(), 2u);

  // The chapter's total: the reading scored against its own paper above the same recording
  // scored against another chapter's paper.
  const double right = chapter_total(xml);
  xml.clear();
  const char* const other = "on a cold saturday morning tom found a small brown dog sitting outside the bakery near "
                            "his house the dog had no collar and its fur was wet from the rain";
  run_item(pxe, home, paper_fixture::make_paper(paper_fixture::read_aloud_text(std::string(other) + ". " + other + ".")),
           wav, "", "", "read_chapter", &xml);
  const double wrong = chapter_total(xml);
  std::printf("read_chapter: total %.2f read right, %.2f against another chapter's paper\n", right, wrong);
  EXPECT_GT(right, wrong);

  // Two seconds of digital silence: every word left out, no sentence taken, no second pass, the
  // total 0.
  clear_labels(home.root);
  xml.clear();
  run_item(pxe, home, paper_fixture::make_paper(paper_fixture::read_aloud_text(text)),
           espeak_fixture::wav16k(std::vector<std::int16_t>(32000, 0)), "", "", "read_chapter", &xml);
  EXPECT_FALSE(read_pass(home.root, "off_2ndfa_after_adp_fa_1st.mlf").found);
  EXPECT_EQ(chapter_total(xml), 0.0) << xml.substr(0, 2000);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  EXPECT_EQ(home.all_logs().find("release_res failed"), std::string::npos);
}

TEST(AdaptRoad, TheAdaptedSecondPassSurvivesTheUserModelsExportAndImport) { adapt_and_reimport(false); }

TEST(AdaptRoad, AReadingMovedByAKnownAffineMapIsAdaptedTo) { adapt_and_reimport(true); }

}  // namespace
