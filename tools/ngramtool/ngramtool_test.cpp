// vek-ngram against the peer toolkits of the Debian archive: irstlm's compile-lm reads our ARPA
// model and gives the perplexity vek-ngram gives; sphinxbase's sphinx_lm_convert takes it to its
// binary form and back with the same n-gram counts per order; both read our pruned models, whose
// perplexity is printed beside that of irstlm's prune-lm. Then the tool's own subcommands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lm/ngram_lm.h"
#include "tests/engine/lm/testutil/paper_texts.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and returns its stdout and stderr in one string, so a failing
// assertion can print the tool's own messages. Arguments are joined unquoted, so paths must not
// hold blanks. The status is what pclose gives, a wait status and not the exit code: 0 can be
// compared directly, while any other code has to be unpacked with WEXITSTATUS first.
std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
  const int rc = ::pclose(p);
  if (status) *status = rc;
  return out;
}

// Binary mode keeps each byte as it is, which the byte-for-byte model comparisons and the look at
// the binary count file need. A file that cannot be opened gives an empty string and no error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "ngram N=C" of a model text, by N (irstlm pads the numbers with blanks).
std::vector<int> counts(const std::string& arpa) {
  // The place in the result is the order less one: "ngram 1=24", "ngram 2=33" gives {24, 33}, so
  // the tests read bigrams at [1] and trigrams at [2]. A text without such lines gives an empty
  // vector, which is why several tests check the size before they index or compare.
  std::vector<int> out;
  std::regex line("ngram +(\\d+)= *(\\d+)");
  for (std::sregex_iterator it(arpa.begin(), arpa.end(), line), end; it != end; ++it) out.push_back(std::stoi((*it)[2]));
  return out;
}

// The training text: GPL-3's non-blank lines (the first `lines`), and held-out lines of the rest
// whose words are all in the training text, with their sentence tags.
void texts(unsigned lines, std::string* train, std::string* held) {
  // Both strings are appended to, not replaced, so callers pass empty ones. If the licence file
  // cannot be read, both stay as they were.
  std::istringstream in(readFile("/usr/share/common-licenses/GPL-3"));
  std::set<std::string> vocab;
  std::vector<std::string> rest;
  unsigned n = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    if (w.empty()) continue;
    // Only non-blank lines reach this count. All training lines come before the first held-out
    // line, so the vocabulary is complete when the first held-out line is checked against it.
    if (n++ < lines) {
      *train += line + "\n";
      vocab.insert(w.begin(), w.end());
    } else {
      bool known = true;
      // One unseen word drops the whole line. This is what lets the tests demand "Noov=0" from
      // irstlm later.
      for (const std::string& x : w) known = known && vocab.count(x);
      if (known) rest.push_back("<s> " + line + " </s>\n");
    }
  }
  // At most 40 held-out lines are used. Training lines are written without sentence tags, held-out
  // ones with them.
  for (std::size_t i = 0; i < rest.size() && i < 40; ++i) *held += rest[i];
}

// googletest builds a new fixture object for each test, so each test has its own scratch directory
// and names such as "m.arpa" or "train.txt" can recur between tests. VEK_NGRAM is a macro that
// must expand to the path of the tool under test.
class NgramPeers : public testing::Test {
 protected:
  testutil::ScratchDir dir{"/tmp/vek-ngram_XXXXXX"};
  const std::string tool = VEK_NGRAM;
};

TEST_F(NgramPeers, IrstlmPerplexityEqualsOurs) {
  if (!fs::exists("/usr/lib/irstlm/bin/compile-lm")) GTEST_SKIP() << "irstlm is not installed";
  std::string train, held;
  texts(250, &train, &held);
  // With no held-out text the two perplexities would say nothing, so the test stops here.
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
    // The number is taken out before m is used again for the peer's output, as the second search
    // overwrites the match.
    const double ourPpl = std::stod(m[1]);
    const std::string peer =
        run("/usr/lib/irstlm/bin/compile-lm " + model + " --eval=" + (dir / "held.txt"));
    ASSERT_TRUE(std::regex_search(peer, m, std::regex("PP=([0-9.]+)"))) << peer;
    // A printed 123.46 can stand for anything from 123.455 to 123.465. The tolerance of 0.0051
    // covers that half unit of the last digit with a little room, and the relative term adds about
    // 0.0001 at this size.
    const double peerPpl = std::stod(m[1]);
    // The peer prints two decimals.
    EXPECT_NEAR(ourPpl, peerPpl, 0.0051 + peerPpl * 1e-6) << ours << peer;
    // The blank after the 0 ends the number, so the count must be exactly zero. The held-out words
    // all occur in the training text, so an unknown word here would mean that irstlm sees a
    // different vocabulary in our model.
    EXPECT_NE(peer.find("Noov=0 "), std::string::npos) << peer;
  }
}

TEST_F(NgramPeers, SphinxConvertsOurModelAndBack) {
  if (!fs::exists("/usr/bin/sphinx_lm_convert")) GTEST_SKIP() << "sphinxbase-utils is not installed";
  std::string train, held;
  // This test has no use for held, but texts writes through both pointers and needs a real string
  // for each.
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
    // Without this check two texts that both lack "ngram N=" lines would give two empty vectors,
    // and the comparison below would pass.
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(order));
    EXPECT_EQ(counts(readFile(back)), ours);
  }
}

TEST_F(NgramPeers, ToolCountsTrainsAndRewrites) {
  testutil::WriteText(dir / "paper.txt", lm_test::kPapers[0]);
  int rc = -1;
  const std::string counted = run(tool + " count -order 2 " + (dir / "paper.txt"), &rc);
  ASSERT_EQ(rc, 0);
  // The line breaks and the tab make this match one whole line: "this is" with a count of 3, or
  // "is" with 30, would not satisfy it.
  EXPECT_NE(counted.find("\nis\t3\n"), std::string::npos) << counted;
  EXPECT_NE(counted.find("\nmy english\t1\n"), std::string::npos) << counted;
  run(tool + " train -order 3 " + (dir / "paper.txt") + " " + (dir / "m.arpa"), &rc);
  ASSERT_EQ(rc, 0);
  run(tool + " write-arpa " + (dir / "m.arpa") + " " + (dir / "again.arpa"), &rc);
  ASSERT_EQ(rc, 0);
  const std::string model = readFile(dir / "m.arpa");
  // rfind with position 0 can only match at the very start, so it serves as a "starts with" test
  // here and in the tests below. The three counts belong to the text of kPapers[0] and change when
  // that text does.
  EXPECT_EQ(model.rfind("\n\\data\\\nngram 1=24\nngram 2=33\nngram 3=29\n", 0), 0u) << model;
  // Reading a model and writing it again must give the same bytes, so number formatting and n-gram
  // order have to survive the round trip.
  EXPECT_EQ(readFile(dir / "again.arpa"), model);
  // Usage errors and unreadable files.
  run(tool + " train -order 0 x", &rc);
  // The tool's exit codes are told apart here: 2 for a command line it refuses, 1 for a
  // well-formed command whose input file is missing.
  EXPECT_EQ(WEXITSTATUS(rc), 2);
  run(tool + " ppl " + (dir / "missing.arpa") + " x", &rc);
  EXPECT_EQ(WEXITSTATUS(rc), 1);
}

// The perplexity compile-lm reports for a model on a text (-1 when it reports none).
double peerPerplexity(const std::string& model, const std::string& text, std::string* out = nullptr) {
  const std::string peer = run("/usr/lib/irstlm/bin/compile-lm " + model + " --eval=" + text);
  if (out) *out = peer;
  std::smatch m;
  // A real perplexity is positive, so -1 cannot be taken for one, and the caller's EXPECT_GT(ours,
  // 0) fails on it with the peer's output as the message.
  return std::regex_search(peer, m, std::regex("PP=([0-9.]+)")) ? std::stod(m[1]) : -1.0;
}

TEST_F(NgramPeers, PrunedModelsAreReadByThePeers) {
  if (!fs::exists("/usr/lib/irstlm/bin/compile-lm") || !fs::exists("/usr/bin/sphinx_lm_convert"))
    GTEST_SKIP() << "irstlm or sphinxbase-utils is not installed";
  std::string train, held;
  texts(250, &train, &held);
  testutil::WriteText(dir / "train.txt", train);
  testutil::WriteText(dir / "held.txt", held);
  const std::string model = dir / "full.arpa";
  int rc = -1;
  run(tool + " train -order 3 " + (dir / "train.txt") + " " + model, &rc);
  ASSERT_EQ(rc, 0);
  // Index 1 holds the bigrams and index 2 the trigrams of the unpruned model, the figures each
  // pruned model is measured against.
  const std::vector<int> full = counts(readFile(model));
  std::string report = "held-out perplexity (" + std::to_string(full[1]) + " bigrams, " + std::to_string(full[2]) +
                       " trigrams): unpruned " + std::to_string(peerPerplexity(model, dir / "held.txt"));
  for (const std::string& how : {std::string("-entropy 1e-6"), std::string("-below-backoff")}) {
    SCOPED_TRACE(how);
    const std::string pruned = dir / "pruned.arpa", binary = dir / "pruned.lm.bin";
    std::string out = run(tool + " prune " + how + " " + model + " " + pruned, &rc);
    ASSERT_EQ(rc, 0) << out;
    const std::vector<int> kept = counts(readFile(pruned));
    ASSERT_EQ(kept.size(), 3u);
    // Equality is allowed, as a criterion may find nothing to remove. Unigrams are left out of the
    // sum.
    EXPECT_LE(kept[1] + kept[2], full[1] + full[2]);
    std::string peer;
    const double ours = peerPerplexity(pruned, dir / "held.txt", &peer);
    EXPECT_GT(ours, 0) << peer;
    EXPECT_NE(peer.find("Noov=0 "), std::string::npos) << peer;
    // sphinx_lm_convert only has to accept the pruned model; the binary it writes is not read back
    // here, unlike in the conversion test above.
    out = run("sphinx_lm_convert -i " + pruned + " -o " + binary, &rc);
    EXPECT_EQ(rc, 0) << out;
    report += "; vek-ngram prune " + how + " " + std::to_string(ours) + " (" + std::to_string(kept[1]) + "/" +
              std::to_string(kept[2]) + ")";
  }
  // irstlm's own pruning of the same model, for the figures beside ours.
  const std::string irst = dir / "irst.arpa";
  run("/usr/lib/irstlm/bin/prune-lm --threshold=1e-6 " + model + " " + irst, &rc);
  ASSERT_EQ(rc, 0);
  const std::vector<int> irstKept = counts(readFile(irst));
  // The size is checked before indexing because this header is written by irstlm, not by our tool;
  // with another number of orders the report shows "?" and the test goes on.
  report += "; prune-lm --threshold=1e-6 " + std::to_string(peerPerplexity(irst, dir / "held.txt")) + " (" +
            (irstKept.size() == 3 ? std::to_string(irstKept[1]) + "/" + std::to_string(irstKept[2]) : "?") + ")";
  std::cout << report << "\n";
  // The perplexities are reported on the console and in the test's result properties, but not
  // compared with each other: no assertion says which pruning must do better.
  RecordProperty("pruned_perplexities", report);
}

TEST_F(NgramPeers, ToolCountFilesBinaryModelsAndEdits) {
  testutil::WriteText(dir / "paper.txt", lm_test::kPapers[2]);
  int rc = -1;
  const std::string paper = dir / "paper.txt";
  // This listing, made straight from the text, is the reference that the counts read back from the
  // binary file must reproduce exactly.
  const std::string listing = run(tool + " count -order 3 " + paper, &rc);
  ASSERT_EQ(rc, 0);
  // Counts through a text and a binary count file list the same.
  run(tool + " count -order 3 " + paper + " -write " + (dir / "c.txt"), &rc);
  ASSERT_EQ(rc, 0);
  // In the count file each n-gram is followed directly by its extensions: "went", then "went to",
  // then "went to the".
  EXPECT_NE(readFile(dir / "c.txt").find("\nwent\t2\nwent to\t2\nwent to the\t2\n"), std::string::npos);
  run(tool + " count -order 3 -read " + (dir / "c.txt") + " -write " + (dir / "c.bin") + " -binary", &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(readFile(dir / "c.bin").rfind("KELDA_BINARY_COUNTS_001\n", 0), 0u);
  EXPECT_EQ(run(tool + " count -order 3 -read " + (dir / "c.bin"), &rc), listing);
  // Minimum counts on the sorted text file: bigrams seen once are left out.
  const std::string least = run(tool + " count -order 2 -read " + (dir / "c.txt") + " -min-counts 1,2", &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_NE(least.find("\nwent to\t2\n"), std::string::npos) << least;
  EXPECT_EQ(least.find("\nwe played\t1\n"), std::string::npos) << least;
  // The directory form.
  fs::create_directories(dir / "d/1gms");
  fs::create_directories(dir / "d/2gms");
  testutil::WriteText(dir / "d/1gms/vocab", "we\t3\nwent\t2\n");
  // The index line names the data file first and then an n-gram, here the only one that file
  // holds. The name must match the file written next.
  testutil::WriteText(dir / "d/2gms/2gm.idx", "bigrams-of-the-paper we went\n");
  testutil::WriteText(dir / "d/2gms/bigrams-of-the-paper", "we went\t2\n");
  // The listing goes order by order, both unigrams before the bigram. In the order of c.txt, "we
  // went" would stand right after "we".
  EXPECT_EQ(run(tool + " count -order 2 -read " + (dir / "d"), &rc), "we\t3\nwent\t2\nwe went\t2\n");
  EXPECT_EQ(rc, 0);

  // A model through the binary form comes back as the same text.
  const std::string model = dir / "m.arpa";
  run(tool + " train -order 3 " + paper + " " + model, &rc);
  ASSERT_EQ(rc, 0);
  run(tool + " write-binary " + model + " " + (dir / "m.bin"), &rc);
  ASSERT_EQ(rc, 0);
  // With no output path write-arpa prints the model. As run also collects stderr, any extra
  // message would break this equality.
  EXPECT_EQ(run(tool + " write-arpa " + (dir / "m.bin"), &rc), readFile(model));
  // Its perplexity is the same read from either form.
  const std::string ppl = run(tool + " ppl " + model + " " + paper, &rc);
  // The whole output is compared, not just the perplexity, so it must not depend on which model
  // file was named.
  EXPECT_EQ(run(tool + " ppl " + (dir / "m.bin") + " " + paper, &rc), ppl);

  // Edits: each writes a model the tool reads again.
  testutil::WriteText(dir / "other.txt", lm_test::kPapers[1]);
  run(tool + " train -order 2 " + (dir / "other.txt") + " " + (dir / "other.arpa"), &rc);
  ASSERT_EQ(rc, 0);
  for (const std::string& edit : {"prune -entropy 1e-4 " + model, "prune -below-backoff -min-order 3 " + model,
                                  "mix -lambda 0.7 " + model + " " + (dir / "other.arpa"),
                                  "rescore -lm " + (dir / "other.arpa") + " " + model}) {
    SCOPED_TRACE(edit);
    const std::string out = dir / "edited.arpa";
    // The output path goes last in each of the four commands, so it can be appended here. They all
    // write to the same file, which the next round replaces.
    run(tool + " " + edit + " " + out, &rc);
    ASSERT_EQ(rc, 0);
    const std::string again = run(tool + " ppl " + out + " " + paper, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(again.find("ppl= "), std::string::npos) << again;
    // All three orders must still be listed in the header, also after pruning and after mixing or
    // rescoring with other.arpa, which only has order 2.
    EXPECT_EQ(counts(readFile(out)).size(), 3u);
  }
  // The stop-word and variable-order models.
  testutil::WriteText(dir / "stop.txt", "the\nto\n");
  const std::string stopped = run(tool + " ppl -stop-words " + (dir / "stop.txt") + " " + model + " " + paper, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(stopped.find("ppl= "), std::string::npos) << stopped;
  // The output must differ from the plain model's, otherwise an ignored -stop-words option would
  // pass unnoticed.
  EXPECT_NE(stopped, ppl);
  run(tool + " train -order 3 -var-order 0.5 " + paper + " " + (dir / "var.arpa"), &rc);
  ASSERT_EQ(rc, 0);
  const std::vector<int> variable = counts(readFile(dir / "var.arpa")), fixed = counts(readFile(model));
  ASSERT_EQ(variable.size(), 3u);
  // Strictly fewer, for the same reason: if -var-order had no effect, both models would have equal
  // counts.
  EXPECT_LT(variable[1] + variable[2], fixed[1] + fixed[2]);

  // Usage errors.
  for (const std::string& bad : {"prune " + model, "prune -entropy 1 -below-backoff " + model,
                                 "mix " + model + " " + model, "mix -lambda 2 " + model + " " + model,
                                 "rescore " + model, "count -order 2 " + paper + " -min-counts 1,x",
                                 "write-binary " + model}) {
    SCOPED_TRACE(bad);
    run(tool + " " + bad, &rc);
    // The refused commands include a mix without -lambda, one with a lambda of 2, a rescore
    // without -lm and a minimum count of "x".
    EXPECT_EQ(WEXITSTATUS(rc), 2);
  }
  run(tool + " count -order 2 -read " + (dir / "missing.counts"), &rc);
  EXPECT_EQ(WEXITSTATUS(rc), 1);
}

TEST_F(NgramPeers, NbestRescoringPutsTheReferenceOnTop) {
  testutil::WriteText(dir / "paper.txt", lm_test::kPapers[1]);
  const std::string model = dir / "m.arpa";
  int rc = -1;
  run(tool + " train -order 3 " + (dir / "paper.txt") + " " + model, &rc);
  ASSERT_EQ(rc, 0);
  // A 10-best list of the paper's words: the sentence read and nine near misses, each of those
  // with a slightly better acoustic score.
  const std::string reference = "the cat is black and white";
  const std::vector<std::string> others = {
      "the cat is white and black", "the bird is black and white",  "a cat is black and white",
      "the cat is black and the white", "the tree is black and white", "there is a cat black and white",
      "the cat is under black and white", "the cat wants black and white", "the cat is black and white white"};
  // A list line holds the acoustic score, the language score, the number of words and the words.
  // The language score starts at 0 and is filled in by the rescoring.
  std::string list = "-100 0 6 " + reference + "\n";
  for (std::size_t i = 0; i < others.size(); ++i) {
    std::istringstream words(others[i]);
    const std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    // The scores run from -99.9 to -99.1, all above the reference's -100. By acoustics alone the
    // reference would come last, so only the language model, which has to make up as much as 0.9,
    // can bring it to the top.
    list += std::to_string(-99.9 + 0.1 * static_cast<double>(i)) + " 0 " + std::to_string(w.size()) + " " + others[i] + "\n";
  }
  testutil::WriteText(dir / "list.txt", list);
  testutil::WriteText(dir / "ref.txt", reference + "\n");
  const std::string rescored = dir / "rescored.txt";
  std::string out = run(tool + " nbest-rescore -lm " + model + " -lm-scale 1 -wt-scale 0 " + (dir / "list.txt") + " " +
                            rescored,
                        &rc);
  ASSERT_EQ(rc, 0) << out;

  // The language scores are the model's log10 probabilities of the sentences; the reference leads.
  ngramkit::Vocab vocab;
  // The expected scores come from the engine library itself, with the same model file, and not
  // from another run of the tool.
  ngramkit::Ngram lm(vocab, 3);
  {
    ngramkit::File in(model.c_str(), "r");
    ASSERT_TRUE(lm.read(in));
  }
  std::istringstream lines(readFile(rescored));
  std::vector<std::string> order;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    double ac = 0, score = 0;
    unsigned count = 0;
    fields >> ac >> score >> count;
    std::vector<std::string> words{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    std::vector<ngramkit::WordString> sentence;
    // The pointers refer to the strings in words, which must therefore stay alive and unchanged
    // until scoreSentence has returned.
    for (const std::string& w : words) sentence.push_back(w.c_str());
    // The array is passed without a length, so a null pointer marks its end.
    sentence.push_back(nullptr);
    ngramkit::TextStats stats;
    const double expected = lm.scoreSentence(sentence.data(), stats);
    // The tolerance is mostly relative, to allow for the digits lost in the printed score: for an
    // expected -5 it is 0.000051.
    EXPECT_NEAR(score, expected, 1e-5 * std::fabs(expected) + 1e-6) << line;
    EXPECT_EQ(count, words.size()) << line;
    std::string joined;
    for (const std::string& w : words) joined += (joined.empty() ? "" : " ") + w;
    // The sentences are kept in file order, so order[0] is the one the tool ranked first.
    order.push_back(joined);
  }
  // The reference and the nine others must all still be there; rescoring may reorder the list but
  // not shorten it.
  ASSERT_EQ(order.size(), 10u);
  EXPECT_EQ(order[0], reference);

  // The other list tools on the rescored list.
  out = run(tool + " nbest-posteriors -am-scale 1 -lm-scale 1 " + rescored, &rc);
  ASSERT_EQ(rc, 0) << out;
  double first = 0, second = 0;
  std::sscanf(out.c_str(), "%lf", &first);
  // Each line begins with its posterior, so this reads the second line's. If there were only one
  // line, npos + 1 would wrap to 0, both numbers would be equal and the next check would fail.
  std::sscanf(out.substr(out.find('\n') + 1).c_str(), "%lf", &second);
  EXPECT_GT(first, second) << out;
  EXPECT_LE(first, 1.0);
  out = run(tool + " nbest-wer -ref " + (dir / "ref.txt") + " " + rescored, &rc);
  ASSERT_EQ(rc, 0) << out;
  // Each line starts with the sentence's error count, and the reference, still first in the list,
  // has none.
  EXPECT_EQ(out.rfind("0 " + reference + "\n", 0), 0u) << out;
  EXPECT_NE(out.find("best: 0 errors (0 sub, 0 del, 0 ins) of 6 words\n"), std::string::npos) << out;
  out = run(tool + " nbest-min-error -am-scale 1 -lm-scale 1 " + rescored, &rc);
  ASSERT_EQ(rc, 0) << out;
  // The first line is the chosen sentence itself, followed by its expected number of errors.
  EXPECT_EQ(out.rfind(reference + "\nexpected errors ", 0), 0u) << out;
  out = run(tool + " nbest-bleu -ref " + (dir / "ref.txt") + " " + rescored, &rc);
  ASSERT_EQ(rc, 0) << out;
  // A sentence equal to its reference has a BLEU score of 1, the highest there is.
  EXPECT_EQ(out.rfind("1 " + reference + "\n", 0), 0u) << out;

  // A skip model trained by EM: its model text, then its words' skip probabilities.
  run(tool + " train -order 2 -skip -iterations 5 " + (dir / "paper.txt") + " " + (dir / "skip.lm"), &rc);
  ASSERT_EQ(rc, 0);
  const std::string skip = readFile(dir / "skip.lm");
  EXPECT_NE(skip.find("\\end\\\n\n"), std::string::npos);
  // Entries in the model text begin with a log probability, so a line that begins with "cat " can
  // only come from the skip probabilities after it.
  EXPECT_NE(skip.find("\ncat "), std::string::npos) << skip;
  run(tool + " nbest-rescore " + rescored, &rc);
  // Without -lm there is nothing to rescore with, and below, without -ref, nothing to count errors
  // against; both are usage errors.
  EXPECT_EQ(WEXITSTATUS(rc), 2);
  run(tool + " nbest-wer " + rescored, &rc);
  EXPECT_EQ(WEXITSTATUS(rc), 2);
}

}  // namespace
