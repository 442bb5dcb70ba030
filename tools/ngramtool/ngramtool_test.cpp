// vek-ngram against the peer toolkits of the Debian archive: irstlm's compile-lm reads our ARPA
// model and gives the perplexity vek-ngram gives; sphinxbase's sphinx_lm_convert takes it to its
// binary form and back with the same n-gram counts per order.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lm/testutil/paper_texts.h"
#include "platform/win/testutil/scratch.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
  const int rc = ::pclose(p);
  if (status) *status = rc;
  return out;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "ngram N=C" of a model text, by N.
std::vector<int> counts(const std::string& arpa) {
  std::vector<int> out;
  std::regex line("ngram (\\d+)=(\\d+)");
  for (std::sregex_iterator it(arpa.begin(), arpa.end(), line), end; it != end; ++it) out.push_back(std::stoi((*it)[2]));
  return out;
}

// The training text: GPL-3's non-blank lines (the first `lines`), and held-out lines of the rest
// whose words are all in the training text, with their sentence tags.
void texts(unsigned lines, std::string* train, std::string* held) {
  std::istringstream in(readFile("/usr/share/common-licenses/GPL-3"));
  std::set<std::string> vocab;
  std::vector<std::string> rest;
  unsigned n = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    if (w.empty()) continue;
    if (n++ < lines) {
      *train += line + "\n";
      vocab.insert(w.begin(), w.end());
    } else {
      bool known = true;
      for (const std::string& x : w) known = known && vocab.count(x);
      if (known) rest.push_back("<s> " + line + " </s>\n");
    }
  }
  for (std::size_t i = 0; i < rest.size() && i < 40; ++i) *held += rest[i];
}

class NgramPeers : public testing::Test {
 protected:
  testutil::ScratchDir dir{"/tmp/vek-ngram_XXXXXX"};
  const std::string tool = VEK_NGRAM;
};

TEST_F(NgramPeers, IrstlmPerplexityEqualsOurs) {
  if (!fs::exists("/usr/lib/irstlm/bin/compile-lm")) GTEST_SKIP() << "irstlm is not installed";
  std::string train, held;
  texts(250, &train, &held);
  ASSERT_FALSE(held.empty());
  testutil::WriteText(dir / "train.txt", train);
  testutil::WriteText(dir / "held.txt", held);
  for (int order : {2, 3}) {
    SCOPED_TRACE(order);
    const std::string model = dir / ("ours" + std::to_string(order) + ".arpa");
    int rc = -1;
    run(tool + " train -order " + std::to_string(order) + " " + (dir / "train.txt") + " " + model, &rc);
    ASSERT_EQ(rc, 0);
    const std::string ours = run(tool + " ppl " + model + " " + (dir / "held.txt"), &rc);
    ASSERT_EQ(rc, 0) << ours;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(ours, m, std::regex("ppl= ([0-9.e+]+)"))) << ours;
    const double ourPpl = std::stod(m[1]);
    const std::string peer =
        run("/usr/lib/irstlm/bin/compile-lm " + model + " --eval=" + (dir / "held.txt"));
    ASSERT_TRUE(std::regex_search(peer, m, std::regex("PP=([0-9.]+)"))) << peer;
    const double peerPpl = std::stod(m[1]);
    // The peer prints two decimals.
    EXPECT_NEAR(ourPpl, peerPpl, 0.0051 + peerPpl * 1e-6) << ours << peer;
    EXPECT_NE(peer.find("Noov=0 "), std::string::npos) << peer;
  }
}

TEST_F(NgramPeers, SphinxConvertsOurModelAndBack) {
  if (!fs::exists("/usr/bin/sphinx_lm_convert")) GTEST_SKIP() << "sphinxbase-utils is not installed";
  std::string train, held;
  texts(150, &train, &held);
  testutil::WriteText(dir / "train.txt", train);
  for (int order : {2, 3}) {
    SCOPED_TRACE(order);
    const std::string model = dir / "ours.arpa", binary = dir / "ours.lm.bin", back = dir / "back.arpa";
    int rc = -1;
    run(tool + " train -order " + std::to_string(order) + " -reverse " + (dir / "train.txt") + " " +
            model,
        &rc);
    ASSERT_EQ(rc, 0);
    std::string out = run("sphinx_lm_convert -i " + model + " -o " + binary, &rc);
    ASSERT_EQ(rc, 0) << out;
    out = run("sphinx_lm_convert -i " + binary + " -ofmt arpa -o " + back, &rc);
    ASSERT_EQ(rc, 0) << out;
    const std::vector<int> ours = counts(readFile(model));
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(order));
    EXPECT_EQ(counts(readFile(back)), ours);
  }
}

TEST_F(NgramPeers, ToolCountsTrainsAndRewrites) {
  testutil::WriteText(dir / "paper.txt", lm_test::kPapers[0]);
  int rc = -1;
  const std::string counted = run(tool + " count -order 2 " + (dir / "paper.txt"), &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_NE(counted.find("\nis\t3\n"), std::string::npos) << counted;
  EXPECT_NE(counted.find("\nmy english\t1\n"), std::string::npos) << counted;
  run(tool + " train -order 3 " + (dir / "paper.txt") + " " + (dir / "m.arpa"), &rc);
  ASSERT_EQ(rc, 0);
  run(tool + " write-arpa " + (dir / "m.arpa") + " " + (dir / "again.arpa"), &rc);
  ASSERT_EQ(rc, 0);
  const std::string model = readFile(dir / "m.arpa");
  EXPECT_EQ(model.rfind("\n\\data\\\nngram 1=24\nngram 2=33\nngram 3=29\n", 0), 0u) << model;
  EXPECT_EQ(readFile(dir / "again.arpa"), model);
  // Usage errors and unreadable files.
  run(tool + " train -order 0 x", &rc);
  EXPECT_EQ(WEXITSTATUS(rc), 2);
  run(tool + " ppl " + (dir / "missing.arpa") + " x", &rc);
  EXPECT_EQ(WEXITSTATUS(rc), 1);
}

}  // namespace
