// Road test of free reading ("read_chapter": "trc|search|sfr") through the staged EvalHost: a book
// of three passages (its index built by tools/bookindex into the home's package, its passages the
// texts of a compiled topic paper that give the recogniser its language models), espeak-ng
// readings ("sfr_road"):
//  - the second passage read: the search finds it ("is_search_paper", "book_text" on the
//    recogniser's tree) and the result's recognition paper aligns the whole passage, every
//    aligned phone with its posterior;
//  - a sentence from no passage: no book text; only confidently recognised sentences are aligned,
//    each with its own words.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/decode/submods/testutil/trc_papers.h"
#include "evalhost/testutil/peer.h"
#include "evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "platform/win/testutil/scratch.h"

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
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(BOOKINDEX_PATH) + "' '" + books.string() +
                          "' '" + (en / "stopwords.txt").string() + "' '" + (en / "styma.txt").string() + "' '" +
                          (en / "book_index.bin").string() + "'";
  return std::system(cmd.c_str()) == 0;
}

// What a result says: the search's verdict on the recogniser's tree, the aligned paper's
// sentences (their words, pauses left out) and phones with their posteriors.
struct reading {
  bool parsed = false;
  std::string is_search_paper, book_text, one_best;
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

TEST(SfrRoad, FreeReadingFindsThePassageOrAlignsConfidentSentences) {
  const std::vector<espeak_fixture::recording> list = espeak_fixture::read_list("sfr_road");
  ASSERT_EQ(list.size(), 2u) << "no recordings (target espeak_fixtures)";
  const espeak_fixture::recording& passage = list[0];
  const espeak_fixture::recording& elsewhere = list[1];
  const std::vector<std::string> passages = book(passage.text);
  ASSERT_GE(trc_test::words_of(passage.text).size(), 20u);

  evalhost_test::staged_host staged;
  trc_test::add_decoder_library(staged.home);
  trc_test::add_paper_dictionaries(staged.home);
  ASSERT_TRUE(write_index(staged.home, passages));
  std::string paper;
  {
    pexapi_test::pexapi_lib pxe(staged.home.root / "bin" / "libPexapi.so");
    ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << staged.home.log();
    paper = trc_test::compile_topic(pxe, "[topic]1. A book||lighthouse|garden|dog\n1.1. " + passages[0] + "\n1.2. " +
                                             passages[1] + "\n1.3. " + passages[2] + "\n");
    EXPECT_EQ(pxe.pxeUninitialize(), 0);
  }
  ASSERT_FALSE(paper.empty()) << staged.home.all_logs().substr(0, 20000);
  const std::string ppr = staged.dir.path() + "/book.ppr";
  testutil::WriteText(ppr, paper);

  evalhost_test::Peer client("VekSfrClient");
  host_process process;
  process.pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekSfrClient", "false", "false"});
  ASSERT_NE(process.pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000));
  HWND host = FindWindow(nullptr, "RidiruVI");
  ASSERT_NE(host, nullptr);
  struct closer {
    HWND host;
    ~closer() { PostMessage(host, WM_CLOSE, 0, 0); }
  } close_at_end{host};
  auto mark = [&](const espeak_fixture::recording& rec, int id) {
    const std::string wav = staged.dir.path() + "/" + rec.name + ".wav";
    testutil::WriteText(wav, espeak_fixture::padded_wav(rec.samples));
    const std::size_t before = client.of("resultmark").size();
    win::SendCopyDataText(host, evalhost_test::Request(std::to_string(id), "domark",
                                                       evalhost_test::MarkContent(ppr, wav, "read_chapter", ""), "1",
                                                       "VekSfrClient"));
    EXPECT_TRUE(evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 300000))
        << staged.home.all_logs().substr(0, 20000);
    if (client.of("resultmark").size() <= before) return reading{};
    const evalhost_test::Received reply = client.of("resultmark")[before];
    EXPECT_EQ(reply.c("msgcode"), "0") << reply.text;
    if (const char* dump = std::getenv("VEK_SFR_LOG_DUMP"); dump && *dump)
      testutil::WriteText(dump + std::to_string(id), staged.home.all_logs() + "\n" + reply.c("resultxml"));
    return read_result(reply.c("resultxml"));
  };

  {
    SCOPED_TRACE(passage.name);
    const reading r = mark(passage, 1);
    ASSERT_TRUE(r.parsed);
    EXPECT_EQ(r.is_search_paper, "true") << r.one_best;
    // The index holds its passages as words (lower case, without punctuation).
    const std::vector<std::string> said = trc_test::words_of(passage.text);
    EXPECT_EQ(trc_test::words_of(r.book_text), said) << r.book_text;
    // The whole passage aligned, every phone measured.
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
  {
    SCOPED_TRACE(elsewhere.name);
    const reading r = mark(elsewhere, 2);
    ASSERT_TRUE(r.parsed);
    EXPECT_EQ(r.is_search_paper, "false");
    EXPECT_TRUE(r.book_text.empty()) << r.book_text;
    // Whatever is aligned is a recognised sentence's own words, in the recognition's order.
    const std::vector<std::string> heard = trc_test::words_of(r.one_best);
    const std::vector<std::string> aligned = all_words(r);
    std::size_t at = 0;
    for (const std::string& w : aligned) {
      while (at < heard.size() && heard[at] != w) ++at;
      EXPECT_LT(at, heard.size()) << w << " is not a recognised word: " << r.one_best;
    }
  }
}

}  // namespace
