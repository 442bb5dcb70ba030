// Benchmark: free reading's book search and segmenting alignment in process, over the staged
// book index (every passage of data/engine/data/en/books), stems and stop words, the staged CI
// model, error list and dictionary, and espeak-ng's reading of the second passage at 160 words a
// minute (about a minute; list "sfr_road"). Figures in docs/performance.md.
//  - search: "search" final_run over the reading's words as the recognition's tree holds them
//    (the index query and the scoring of its candidates), median of 20;
//  - global alignment: "sfr" final_run with the passage the search found (network, search over
//    every frame, competitors and gwpp, the tree maker), time per second of speech, median of 5.
//
//   sfr_bench [--gtest_filter=...]
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/decode/submods/testutil/sfr_item.h"
#include "tests/engine/decode/submods/testutil/words_of.h"
#include "engine/decode/submods/trvd_search.h"
#include "engine/res/lexical/index_res.h"

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The search's staged resources.
struct book_res {
  sres::dict_res stems, stops;
  sres::index_res index;
  bool ok = false;
  book_res() {
    sres::sr_res_cfg c;
    const std::string path = (search_test::staged_dir() / "book_index.bin").string();
    c.set_file(path.c_str());
    c.set_mode(sres::res_mode_binary);
    ok = submods_test::load_staged(&stems, "styma.txt") == 0 && submods_test::load_staged(&stops, "stopwords.txt") == 0 &&
         index.load(&c) == 0;
  }
};

struct bench_item : submods_test::sfr_item {
  book_res book;
  std::string text;
  static std::string passage_text() {
    for (const espeak_fixture::recording& r : espeak_fixture::read_list("sfr_road"))
      if (r.name == "passage_full") return r.text;
    return {};
  }
  bench_item() : sfr_item({{"sfr_road", passage_text()}}), text(passage_text()) {
    if (!ready() || !book.ok) return;
    item.pack->resources["book_stems"] = &book.stems;
    item.pack->resources["book_stops"] = &book.stops;
    item.pack->resources["book_index"] = &book.index;
    item.cfg.search_res.styma_words_res_name = "book_stems";
    item.cfg.search_res.stop_words_res_name = "book_stops";
    item.cfg.search_res.index_res_name = "book_index";
    // The reading's words as one recognised sentence.
    std::vector<submods_test::rec_word> words;
    const std::vector<std::string> said = trc_test::words_of(text);
    const std::int32_t per = static_cast<std::int32_t>(item.frames.size() / said.size());
    for (std::size_t i = 0; i < said.size(); ++i) {
      const auto at = static_cast<std::int32_t>(i) * per;
      words.push_back({said[i], 0.9f, at, at + per});
    }
    sentence(words);
  }
  ~bench_item() {
    if (item.pack)
      for (const char* n : {"book_stems", "book_stops", "book_index"}) item.pack->resources.erase(n);
  }
  double seconds() const { return static_cast<double>(item.frames.size()) / 100.0; }
};

TEST(SfrBench, SearchAndGlobalAlignmentOfAMinutesReading) {
  bench_item b;
  ASSERT_TRUE(b.ready() && b.book.ok) << "no recording or staged resources: item " << b.item.ready << ", staged "
                                         << submods_test::staged().ok << ", book " << b.book.ok;
  std::vector<double> search_ms;
  for (int run = 0; run < 20; ++run) {
    b.item.data.kept_flag = false;
    b.item.data.kept_text.clear();
    decinvoke::trvd_search s("search");
    s.set_submod_data(&b.item.data);
    ASSERT_EQ(s.init(), 0);
    ASSERT_EQ(s.first_run(0), 0);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(s.final_run(0), 0);
    search_ms.push_back(ms_since(t0));
    ASSERT_TRUE(b.item.data.kept_flag);
  }
  const std::string found = b.item.data.kept_text;
  std::vector<double> align_ms;
  std::size_t phones = 0;
  for (int run = 0; run < 5; ++run) {
    auto m = b.make();
    ASSERT_EQ(m->init(), 0);
    ASSERT_EQ(m->first_run(0), 0);
    b.item.data.kept_flag = true;
    b.item.data.kept_text = found;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(m->final_run(0), 0);
    align_ms.push_back(ms_since(t0));
    phones = m->last_path().size();
    ASSERT_EQ(m->clear(), 0);
  }
  std::printf("sfr_bench: %.1f s of speech, %zu words, %zu aligned records\n", b.seconds(),
              trc_test::words_of(b.text).size(), phones);
  std::printf("  search final_run: median %.3f ms (min %.3f, max %.3f) over 20\n", median(search_ms),
              *std::min_element(search_ms.begin(), search_ms.end()), *std::max_element(search_ms.begin(), search_ms.end()));
  std::printf("  global alignment final_run: median %.0f ms, %.3f s per second of speech (min %.0f, max %.0f ms) over 5\n",
              median(align_ms), median(align_ms) / 1000.0 / b.seconds(), *std::min_element(align_ms.begin(), align_ms.end()),
              *std::max_element(align_ms.begin(), align_ms.end()));
}

}  // namespace
