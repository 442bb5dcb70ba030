// Road test of free reading (category "read_chapter" with the region "free_reading", whose value
// unit turns the chapter's chain into "trc|search|sfr", then the error detection) through the
// staged EvalHost: a book
// of three passages (its index built by tools/bookindex into the home's package, its passages the
// texts of a compiled topic paper that give the recogniser its language models), espeak-ng
// readings ("sfr_road"):
//  - the second passage read: the search finds it ("is_search_paper", "book_text" on the
//    recogniser's tree) and the result's recognition paper aligns the whole passage, every
//    aligned phone with its posterior, every syllable with its error mark;
//  - a sentence from no passage: no book text; only confidently recognised sentences are aligned,
//    each with its own words;
//  - the free-reading total on the aligned paper's root: the passage read scores higher than the
//    sentence from no passage, silence has none; the client's chapter reader takes the passage's.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/paper/paper_util.h"
#include "tests/engine/decode/submods/testutil/trc_papers.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

namespace fs = std::filesystem;

// The book: passage 2 is the list's first reading; 1 and 3 open two passages of the shipped book.
std::vector<std::string> book(const std::string& second) {
  return {"The old lighthouse stood at the end of a long stone path above the sea. Every evening my grandfather "
          "walked up the hill with a small lamp in his hand and a bag of bread for the birds.",
          second,
          "On a cold Saturday morning Tom found a small brown dog sitting outside the bakery near his house. The dog "
          "had no collar and its fur was wet from the rain."};
}

// The home's book index of the passages, built by the build's bookindex over the home's stop
// words and stems: true when it was written.
bool write_index(const pexapi_test::engine_home& home, const std::vector<std::string>& passages) {
  const fs::path books = home.root / "books";
  fs::create_directories(books);
  for (std::size_t i = 0; i < passages.size(); ++i)
    testutil::WriteText((books / ("0" + std::to_string(i + 1) + ".txt")).string(), passages[i]);
  const fs::path en = home.root / "data" / "en";
  const std::string cmd = "'" + std::string(BOOKINDEX_PATH) + "' '" + books.string() +
                          "' '" + (en / "stopwords.txt").string() + "' '" + (en / "styma.txt").string() + "' '" +
                          (en / "book_index.bin").string() + "'";
  return std::system(cmd.c_str()) == 0;
}

// What a result says: the search's verdict on the recogniser's tree, the aligned paper's total
// (on its root: "read_chapter" for a found passage, "split_tree_root" otherwise), sentences (their
// words, pauses left out) and phones with their posteriors; the reply's code, total and XML.
struct reading {
  bool parsed = false;
  std::string is_search_paper, book_text, one_best, total_score;
  std::string msgcode, resultfs, xml;
  std::vector<std::vector<std::string>> sentences;
  std::vector<std::string> phone_gwpp;
};

reading read_result(const std::string& xml) {
  reading r;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return r;
  r.parsed = true;
  std::vector<const tinyxml2::XMLElement*> stack{doc.RootElement()};
  while (!stack.empty()) {
    const tinyxml2::XMLElement* e = stack.back();
    stack.pop_back();
    const std::string name = e->Name();
    if (name == "trc_rec_paper") {
      // The node and, below it, the tree's root (which carries the values).
      if (const char* t = e->Attribute("is_search_paper")) r.is_search_paper = t;
      if (const char* t = e->Attribute("book_text")) r.book_text = t;
      if (const char* t = e->Attribute("one_best")) r.one_best = t;
      if (const tinyxml2::XMLElement* root = e->FirstChildElement("trc_rec_paper")) stack.push_back(root);
      continue;  // the recogniser's own sentences are not the aligned ones
    }
    if (name == "rec_paper")
      for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        if (const char* t = c->Attribute("total_score")) r.total_score = t;
    if (name == "sentence") r.sentences.emplace_back();
    if (name == "word" && !r.sentences.empty()) {
      const std::string c = e->Attribute("content") ? e->Attribute("content") : "";
      if (!c.empty() && c != "sil" && c != "silv" && c != "sp" && c != "fil") r.sentences.back().push_back(c);
    }
    if (name == "phone") {
      const std::string c = e->Attribute("content") ? e->Attribute("content") : "";
      if (c != "sil" && c != "silv" && c != "sp") r.phone_gwpp.push_back(e->Attribute("gwpp") ? e->Attribute("gwpp") : "");
    }
    std::vector<const tinyxml2::XMLElement*> children;
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return r;
}

// The aligned words, as the recognition writes words (lower case, no punctuation).
std::vector<std::string> all_words(const reading& r) {
  std::string text;
  for (const auto& s : r.sentences)
    for (const auto& w : s) text += w + " ";
  return trc_test::words_of(text);
}

// The host process of a test, ended (by its id) when the test leaves, also on a failure.
struct host_process {
  DWORD pid = 0;
  ~host_process() {
    if (pid && win::IsProcessAlive(pid) && !win::WaitForProcessExit(pid, 30000)) win::KillProcess(pid);
  }
};

// A staged host for free reading: the decoder library and the compiler's dictionaries in the home,
// the book's index (none: the shipped one), the compiled topic paper of the book's passages, the
// host process and a "domark" of a reading in category "read_chapter", region "free_reading".
struct road_world {
  evalhost_test::staged_host staged;
  std::string ppr = staged.dir.path() + "/book.ppr";
  evalhost_test::Peer client{"VekSfrClient"};
  host_process process;
  HWND host = nullptr;
  double last_seconds = 0.0;

  ~road_world() {
    if (host) PostMessage(host, WM_CLOSE, 0, 0);
  }
  // Prepares the home and starts the host: false (with the failure reported) when a step fails.
  bool start(const std::vector<std::string>& passages, bool own_index) {
    trc_test::add_decoder_library(staged.home);
    trc_test::add_paper_dictionaries(staged.home);
    if (own_index && !write_index(staged.home, passages)) {
      ADD_FAILURE() << "bookindex failed";
      return false;
    }
    std::string text = "[topic]1. A book||lighthouse|garden|dog\n";
    for (std::size_t i = 0; i < passages.size(); ++i) text += "1." + std::to_string(i + 1) + ". " + passages[i] + "\n";
    std::string paper;
    {
      pexapi_test::pexapi_lib pxe(staged.home.root / "bin" / "libPexapi.so");
      EXPECT_EQ(pxe.pxeInitialize(nullptr), 0) << staged.home.log();
      paper = trc_test::compile_topic(pxe, text);
      EXPECT_EQ(pxe.pxeUninitialize(), 0);
    }
    if (paper.empty()) {
      ADD_FAILURE() << staged.home.all_logs().substr(0, 20000);
      return false;
    }
    testutil::WriteText(ppr, paper);
    process.pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekSfrClient", "false", "false"});
    if (!process.pid || !evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000)) {
      ADD_FAILURE() << "the host did not start";
      return false;
    }
    host = FindWindow(nullptr, "RidiruVI");
    if (!host) ADD_FAILURE() << "no host window";
    return host != nullptr;
  }
  // The result of one reading (its wall time in last_seconds).
  reading mark(const espeak_fixture::recording& rec, int id) {
    const std::string wav = staged.dir.path() + "/" + rec.name + ".wav";
    testutil::WriteText(wav, espeak_fixture::padded_wav(rec.samples));
    const std::size_t before = client.of("resultmark").size();
    const auto t0 = std::chrono::steady_clock::now();
    const std::string content = evalhost_test::MarkContent(ppr, wav, "read_chapter", "free_reading");
    win::SendCopyDataText(host, evalhost_test::Request(std::to_string(id), "domark", content, "1", "VekSfrClient"));
    EXPECT_TRUE(evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 600000))
        << staged.home.all_logs().substr(0, 20000);
    last_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (client.of("resultmark").size() <= before) return reading{};
    const evalhost_test::Received reply = client.of("resultmark")[before];
    if (const char* dump = std::getenv("VEK_SFR_LOG_DUMP"); dump && *dump)
      testutil::WriteText(dump + std::to_string(id), staged.home.all_logs() + "\n" + reply.c("resultxml"));
    reading r = read_result(reply.c("resultxml"));
    r.msgcode = reply.c("msgcode");
    r.resultfs = reply.c("resultfs");
    r.xml = reply.c("resultxml");
    return r;
  }
};

// The passage found and aligned whole: the search's verdict and text, nearly all its words
// aligned, most phones measured.
void expect_passage_aligned(const reading& r, const std::string& spoken) {
  EXPECT_EQ(r.msgcode, "0");
  ASSERT_TRUE(r.parsed);
  EXPECT_EQ(r.is_search_paper, "true") << r.one_best;
  // The index holds its passages as words (lower case, without punctuation).
  const std::vector<std::string> said = trc_test::words_of(spoken);
  EXPECT_EQ(trc_test::words_of(r.book_text), said) << r.book_text;
  ASSERT_FALSE(r.sentences.empty());
  const std::vector<std::string> aligned = all_words(r);
  EXPECT_LE(trc_test::word_errors(said, aligned), static_cast<int>(said.size() / 10));
  ASSERT_GT(r.phone_gwpp.size(), said.size());
  int measured = 0;
  for (const std::string& g : r.phone_gwpp) {
    EXPECT_FALSE(g.empty());
    measured += !g.empty() && std::atof(g.c_str()) != 0.0;
  }
  EXPECT_GT(measured, static_cast<int>(r.phone_gwpp.size()) / 2);
}

std::vector<espeak_fixture::recording> recordings() {
  std::vector<espeak_fixture::recording> list = espeak_fixture::read_list("sfr_road");
  EXPECT_EQ(list.size(), 3u) << "no recordings (target espeak_fixtures)";
  return list;
}

TEST(SfrRoad, FreeReadingFindsThePassageOrAlignsConfidentSentences) {
  const std::vector<espeak_fixture::recording> list = recordings();
  ASSERT_EQ(list.size(), 3u);
  const espeak_fixture::recording& passage = list[0];
  const espeak_fixture::recording& elsewhere = list[1];
  const std::vector<std::string> passages = book(passage.text);
  ASSERT_GE(trc_test::words_of(passage.text).size(), 20u);
  road_world w;
  ASSERT_TRUE(w.start(passages, true));
  reading found;
  {
    SCOPED_TRACE(passage.name);
    found = w.mark(passage, 1);
    expect_passage_aligned(found, passage.text);
    // The error detection ran on the aligned passage: its syllables carry their marks.
    EXPECT_NE(found.xml.find("<syll content=\"" ), std::string::npos) << found.xml.substr(0, 4000);
    EXPECT_NE(found.xml.find(" serr_msg=\""), std::string::npos) << found.xml.substr(0, 4000);
  }
  reading other;
  {
    SCOPED_TRACE(elsewhere.name);
    other = w.mark(elsewhere, 2);
    const reading& r = other;
    EXPECT_EQ(r.msgcode, "0");
    ASSERT_TRUE(r.parsed);
    EXPECT_EQ(r.is_search_paper, "false");
    EXPECT_TRUE(r.book_text.empty()) << r.book_text;
    // Whatever is aligned is a recognised sentence's own words, in the recognition's order.
    const std::vector<std::string> heard = trc_test::words_of(r.one_best);
    std::size_t at = 0;
    for (const std::string& word : all_words(r)) {
      while (at < heard.size() && heard[at] != word) ++at;
      EXPECT_LT(at, heard.size()) << word << " is not a recognised word: " << r.one_best;
    }
  }
  // Two seconds of digital silence: nothing recognised, nothing aligned, no total in the result
  // and the reply's total 0.
  espeak_fixture::recording silence;
  silence.name = "silence";
  silence.samples.assign(32000, 0);
  const reading quiet = w.mark(silence, 3);
  EXPECT_EQ(quiet.msgcode, "0");
  EXPECT_TRUE(quiet.total_score.empty()) << quiet.total_score << "\n" << quiet.xml;
  EXPECT_EQ(std::atof(quiet.resultfs.c_str()), 0.0) << quiet.resultfs;

  // The free-reading total, within the unit's range of 0 to 5: the passage's (its model for a
  // found passage) above the other reading's (the model for recognised sentences only). The
  // reply's total is the result's.
  ASSERT_FALSE(found.total_score.empty()) << found.xml;
  ASSERT_FALSE(other.total_score.empty()) << other.xml;
  const double passage_total = std::atof(found.total_score.c_str());
  const double other_total = std::atof(other.total_score.c_str());
  for (const double t : {passage_total, other_total}) {
    EXPECT_GE(t, 0.0);
    EXPECT_LE(t, 5.0);
  }
  EXPECT_GT(passage_total, other_total);
  EXPECT_GT(other_total, 0.0);
  EXPECT_NEAR(std::atof(found.resultfs.c_str()), passage_total, 1e-4);

  // The client's chapter reader takes the passage's result: its total and the aligned words.
  ScoreResultDetail detail;
  ASSERT_EQ(CPaperUtil::ParseResult(CString(), CString(found.xml.c_str()), CString("read_chapter"), detail, CString(),
                                    u"", nullptr),
            0);
  EXPECT_DOUBLE_EQ(detail.totalScore, passage_total);
  EXPECT_FALSE(detail.isRejected);
  EXPECT_FALSE(detail.version.IsEmpty());
  // Its word list ("word\x01score" entries split by "\x02"; an aligned word has no score of its
  // own) names the aligned words in order.
  std::vector<std::string> listed;
  const std::string scores = detail.rawWordScores.GetString();
  for (std::size_t at = 0; at < scores.size();) {
    std::size_t end = scores.find('\x02', at);
    if (end == std::string::npos) end = scores.size();
    const std::string entry = scores.substr(at, end - at);
    const std::string word = entry.substr(0, entry.find('\x01'));
    if (word != "sp" && word != "silv") listed.push_back(word);
    at = end + 1;
  }
  std::vector<std::string> aligned;
  for (const auto& sentence : found.sentences) aligned.insert(aligned.end(), sentence.begin(), sentence.end());
  EXPECT_EQ(listed, aligned) << scores;
}

// A minute of reading (the shipped book's second passage, at 166 words a minute) against a book of
// the shipped book's first three passages, through the host: the time, the recogniser's word
// error rate against the spoken text and whether the search found the passage are printed (the
// benchmark's host figures, docs/performance.md); the result is checked for the search's verdict
// and, when the passage was found, for its whole alignment.
TEST(SfrRoad, AMinuteOfReadingThroughTheHostFull) {
  const std::vector<espeak_fixture::recording> list = recordings();
  ASSERT_EQ(list.size(), 3u);
  const espeak_fixture::recording& reading_rec = list[2];
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(VEK_SOURCE_DIR) / "data" / "engine" / "data" / "en" / "books"))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  files.resize(std::min<std::size_t>(files.size(), 3));
  std::vector<std::string> passages;
  for (const fs::path& f : files) passages.push_back(testutil::ReadText(f.string()));
  ASSERT_EQ(passages.size(), 3u);
  road_world w;
  ASSERT_TRUE(w.start(passages, true));
  const double speech = static_cast<double>(reading_rec.samples.size()) / 16000.0;
  const reading r = w.mark(reading_rec, 1);
  EXPECT_EQ(r.msgcode, "0");
  ASSERT_TRUE(r.parsed);
  const std::vector<std::string> said = trc_test::words_of(reading_rec.text);
  std::vector<std::string> heard;
  for (const std::string& word : trc_test::words_of(r.one_best))
    if (word != "s") heard.push_back(word);  // the sentence marks' letters
  std::printf("sfr road: %.1f s of speech through the host in %.1f s (%.2f s per second of speech); recognised WER "
              "%.3f; passage found: %s; total %s\n",
              speech, w.last_seconds, w.last_seconds / speech,
              static_cast<double>(trc_test::word_errors(said, heard)) / static_cast<double>(said.size()),
              r.is_search_paper.c_str(), r.total_score.c_str());
  ASSERT_TRUE(r.is_search_paper == "true" || r.is_search_paper == "false") << r.is_search_paper;
  if (r.is_search_paper == "true") expect_passage_aligned(r, reading_rec.text);
}

}  // namespace
