// Road test: a long answer in which nothing is said, through the staged host over the shipped
// read-aloud chain with the speech model of the hub cache: two minutes of a quiet
// room's faint noise (under the 180 s the host scores) is answered with the silence code and a
// total of 0, as a short silence is; the host's peak memory is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/evalhost/testutil/mark_session.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/answer_set.h"

namespace {

// A quiet room as a microphone records it: noise of about -60 dB, never digital silence.
std::vector<std::int16_t> quiet_room(double seconds, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 30.0);
  std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * 16000));
  for (std::int16_t& v : s) v = static_cast<std::int16_t>(std::lround(noise(rng)));
  return s;
}

TEST(LongAnswerRoad, ALongSilenceIsASilenceWithTotalZero) {
  evalhost_test::staged_host staged;
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::k_set_texts[0]));
  evalhost_test::session_figures figures;
  const std::vector<evalhost_test::Received> replies = evalhost_test::mark_papers(
      staged, "VekLongAnswerClient", {{paper, espeak_fixture::wav16k(quiet_room(120, 1))}}, {}, "read_sentence", &figures);
  ASSERT_EQ(replies.size(), 1u) << staged.home.all_logs();
  EXPECT_EQ(replies[0].c("msgcode"), "28673") << replies[0].text;
  const std::string xml = replies[0].c("resultxml");
  const std::size_t at = xml.find("total_score=\"");
  ASSERT_NE(at, std::string::npos) << xml;
  EXPECT_EQ(std::atof(xml.c_str() + at + 13), 0.0) << xml.substr(at, 40);
  std::printf("a silent answer of 120 s: the host's peak memory %ld MB\n", figures.peak_kb / 1024);
}

}  // namespace
