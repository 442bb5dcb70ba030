// The back-off model: estimation from counts, its ARPA text written and read, and the per-paper
// training entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/lm/ngram_lm.h"
#include "engine/lm/ngram_train.h"
#include "tests/engine/lm/testutil/paper_texts.h"

namespace ngramkit {
namespace {

using Words = std::vector<std::string>;

// Resets the toolkit state on both sides of a test, so a test neither inherits what an earlier one
// left there nor leaves anything behind for the next.
class ToolkitModel : public testing::Test {
 protected:
  void SetUp() override { toolkitState().reset(); }
  void TearDown() override { toolkitState().reset(); }
};

// Puts bytes into an unnamed temporary file and rewinds it, so that a reader starts at the first
// byte. Without the rewind it would start at the end and see an empty file.
std::FILE* streamOf(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Runs f with the standard error stream captured; returns what was written.
std::string stderrOf(const std::function<void()>& f) {
  // GoogleTest allows one capture of the error stream at a time, so f must not itself call
  // stderrOf or quietlyTrained. An ASSERT that fails inside f returns from f alone; the test goes
  // on after the call.
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// The entry's model text of a text and order ("" on failure).
std::string trained(const std::string& text, int order, int* rc = nullptr) {
  ngram_holder holder;
  std::int64_t length = -1;
  const int r = ngramTrain(&holder, text.c_str(), order, &length);
  // The code is handed out before the early return, so a caller can tell a failed training from a
  // model by rc as well as by the empty string.
  if (rc) *rc = r;
  if (r != 0) return "";
  // The string is sized by the length that training reported. The same number then goes in as the
  // capacity, the smallest that ngramCopyOut accepts, and has to come back unchanged.
  std::string out(static_cast<std::size_t>(length), '\0');
  std::int64_t capacity = length;
  EXPECT_EQ(ngramCopyOut(&holder, &capacity, out.data()), 0);
  EXPECT_EQ(capacity, length);
  return out;
}

// Zero for maxLines means the whole file. Each line gets a line feed, even a last one that had
// none, because the training entry does not count a sentence without it. A path that cannot be
// opened gives an empty string.
std::string textOf(const char* path, unsigned maxLines = 0) {
  std::ifstream in(path, std::ios::binary);
  std::string text, line;
  for (unsigned n = 0; std::getline(in, line) && (maxLines == 0 || n < maxLines); ++n) text += line + "\n";
  return text;
}

// Turns the word order of each line round and keeps the lines in place: "a b c" becomes "c b a".
// Runs of white space shrink to one space, and a blank line stays as an empty one.
std::string reversedLines(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Words w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    std::string r;
    for (auto it = w.rbegin(); it != w.rend(); ++it) r += (r.empty() ? "" : " ") + *it;
    out += r + "\n";
  }
  return out;
}

// Trains with the messages thrown away. It captures the error stream itself, so call it outside
// stderrOf, and use plain trained() inside.
std::string quietlyTrained(const std::string& text, int order) {
  std::string out;
  stderrOf([&] { out = trained(text, order); });
  return out;
}

// Writes a model into a string through writeBuf.
std::string bufferText(Ngram& lm) {
  // writeBuf allocates the buffer and leaves it to the caller, who releases it with std::free. The
  // string is built from the length, not from a terminator.
  char* text = nullptr;
  std::uint64_t length = 0;
  EXPECT_EQ(lm.writeBuf(text, length), 1);
  std::string out(text ? text : "", length);
  std::free(text);
  return out;
}

// The three-sentence text by hand: unigrams undiscounted (no singletons), bigrams with one more in
// every denominator (all mass seen: Good-Turing's only coefficient is out of range), trigrams
// undiscounted (only singletons). Back-off weights: "<s>" log10(0.25 / (5/9)), "a" log10((1/3) /
// (5/9)), "b" log10((1/3) / (4/9)), "c" log10((1/3) / (2/3)); trigram contexts keep no mass: "<s> b"
// and the others exactly 0 (-99), "<s> a" the single-precision rest of two halves.
const char* const kThreeSentences = "a b\na c\nb c\n";
// Nine events are counted: "a", "b" and "c" twice each and "</s>" three times. So the words get
// log10(2/9) = -0.6532125 and the sentence end log10(3/9) = -0.4771213. "<s>" is listed but not
// predicted, and -99 stands for the logarithm of zero.
const char* const kOrder1 =
    "\n\\data\\\nngram 1=5\n\n\\1-grams:\n-0.4771213\t</s>\n-99\t<s>\n-0.6532125\ta\n-0.6532125\tb\n"
    "-0.6532125\tc\n\n\\end\\\n";
// After "<s>" come "a" twice and "b" once; with the raised denominator 4 that gives 2/4 and 1/4.
// After "c" comes "</s>" twice, which gives 2/3 = -0.1760913 in the logarithm. "</s>" starts no
// bigram, so its unigram line has no back-off weight.
const char* const kOrder2 =
    "\n\\data\\\nngram 1=5\nngram 2=7\n\n\\1-grams:\n-0.4771213\t</s>\n-99\t<s>\t-0.3467874\n"
    "-0.6532125\ta\t-0.2218487\n-0.6532125\tb\t-0.1249387\n-0.6532125\tc\t-0.30103\n\n\\2-grams:\n"
    "-0.30103\t<s> a\n-0.60206\t<s> b\n-0.4771213\ta b\n-0.4771213\ta c\n-0.4771213\tb </s>\n"
    "-0.4771213\tb c\n-0.1760913\tc </s>\n\n\\end\\\n";
// After "<s> a" come "b" and "c" once each, so both get log10(1/2). The other trigram contexts
// have a single follower, hence probability 1 and logarithm 0. Bigrams that end in "</s>" are no
// context and carry no weight.
const char* const kOrder3 =
    "\n\\data\\\nngram 1=5\nngram 2=7\nngram 3=6\n\n\\1-grams:\n-0.4771213\t</s>\n-99\t<s>\t-0.3467874\n"
    "-0.6532125\ta\t-0.2218487\n-0.6532125\tb\t-0.1249387\n-0.6532125\tc\t-0.30103\n\n\\2-grams:\n"
    "-0.30103\t<s> a\t-7.00469\n-0.60206\t<s> b\t-99\n-0.4771213\ta b\t-99\n-0.4771213\ta c\t-99\n"
    "-0.4771213\tb </s>\n-0.4771213\tb c\t-99\n-0.1760913\tc </s>\n\n\\3-grams:\n-0.30103\t<s> a b\n"
    "-0.30103\t<s> a c\n0\t<s> b c\n0\ta b </s>\n0\ta c </s>\n0\tb c </s>\n\n\\end\\\n";

// Each order is trained twice without a reset in between: the second text must equal the first, so
// nothing that the first run leaves in the toolkit state may change a result.
TEST_F(ToolkitModel, ExactTextOfThreeSentences) {
  const char* expected[] = {kOrder1, kOrder2, kOrder3};
  for (int order = 1; order <= 3; ++order) {
    SCOPED_TRACE(order);
    std::string first, second;
    stderrOf([&] {
      first = trained(kThreeSentences, order);
      second = trained(kThreeSentences, order);
    });
    EXPECT_EQ(first, expected[order - 1]);
    EXPECT_EQ(second, first);
  }
}

// Pins the number format that the exact texts rest on: seven significant digits, no trailing
// zeros, an exponent of at least three digits, and -99 for negative infinity. For example
// -1234567.8 is rounded to "-1234568". The returned count, not a terminator, bounds the text that
// is compared.
TEST_F(ToolkitModel, NumbersInModelText) {
  const std::vector<std::pair<double, std::string>> cases = {
      {-4.342945e-05, "-4.342945e-005"}, {-1e-7, "-1e-007"},  {-0.30103, "-0.30103"},
      {0.0, "0"},                        {-1234567.8, "-1234568"}, {-HUGE_VAL, "-99"},
      {-1.5e-100, "-1.5e-100"},          {2.5e+12, "2.5e+012"}};
  for (const auto& [value, text] : cases) {
    char out[32];
    const int n = formatLog10(out, value);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), text) << value;
  }
}

// ---- independent reference: plain maps and doubles ----

struct Reference {
  // Set from the constructor's parameter of the same name, which hides this member inside the
  // constructor body.
  unsigned order;
  std::map<Words, double> counts;                  // n-grams (oldest first) with <s> and </s>
  std::map<Words, double> prob;                    // stored probabilities
  std::map<Words, double> bow;                     // back-off weights by context (oldest first)
  // Contexts for which a distribution was built, the empty one included. The last loop of the
  // constructor works out one back-off weight for each of them but the empty one.
  std::map<Words, bool> contextSeen;

  // Works in stages that build on each other: count the n-grams, turn counts into probabilities
  // order by order, share out what the unigrams leave, then derive the back-off weights. The
  // weights come last because they need the final unigram probabilities.
  Reference(const std::string& text, unsigned order) : order(order) {
    std::istringstream in(text);
    // Holds the words that can be predicted. "</s>" is among them from the start, whereas "<s>" is
    // put straight into the sentence and not here, so it has no share in V.
    std::set<std::string> vocab{"</s>"};
    for (std::string line; std::getline(in, line);) {
      std::istringstream ws(line);
      Words w{"<s>"};
      for (std::string x; ws >> x;) w.push_back(x), vocab.insert(x);
      // A line without words holds just "<s>" at this point. It is dropped before "</s>" is added,
      // so blank lines count for nothing.
      if (w.size() == 1) continue;
      w.push_back("</s>");
      // Counts each run of up to order words that lies inside the sentence. At order 2 the line "a
      // b" gives seven: "<s>", "<s> a", "a", "a b", "b", "b </s>" and "</s>".
      for (std::size_t i = 0; i < w.size(); ++i)
        for (std::size_t n = 1; n <= order && i + n <= w.size(); ++n) counts[Words(w.begin() + i, w.begin() + i + n)] += 1;
    }
    const double V = static_cast<double>(vocab.size());
    for (unsigned n = 1; n <= order; ++n) {
      // The highest count that is discounted, by n-gram length: 1 for unigrams, 7 for longer ones.
      // Entry 0 serves lengths above 9, which keeps the index inside the table.
      const unsigned maxTable[] = {5, 1, 7, 7, 7, 7, 7, 7, 7, 7};
      const std::vector<double> g = goodTuring(n, maxTable[n > 9 ? 0 : n]);
      std::map<Words, std::map<std::string, double>> followers;
      for (const auto& [ngram, c] : counts)
        if (ngram.size() == n && ngram.back() != "<s>") followers[Words(ngram.begin(), ngram.end() - 1)][ngram.back()] = c;
      for (auto& [context, words] : followers) {
        if (!context.empty() && context.back() == "</s>") continue;
        double total = 0;
        for (auto& [w, c] : words) total += c;
        // Repeats with a larger denominator while the seen words take up all the mass, so that
        // something is left for the unseen ones. With "</s>" twice after "c", the first pass gives
        // 2/2 = 1; the total goes from 2 to 3 and the second pass gives 2/3. Each pass overwrites
        // the probabilities of the one before. Contexts that have seen the whole vocabulary, and
        // orders that are not discounted, stop after one pass.
        for (;;) {
          double mass = 0;
          for (auto& [w, c] : words) {
            // g is indexed by the count itself. Counts beyond its end keep their full value, and
            // an empty g leaves every count as it is.
            const double d = c < g.size() ? g[static_cast<std::size_t>(c)] : 1.0;
            Words ng(context);
            ng.push_back(w);
            prob[ng] = d * c / total;
            mass += prob[ng];
          }
          if (g.size() > 1 && words.size() < V && mass > 0.999997) {
            total += 1;
            continue;
          }
          break;
        }
        contextSeen[context] = true;
      }
      if (n == 1) {
        // Unigrams have no shorter context to back off to, so mass that they leave is spread
        // evenly over the vocabulary. A slightly negative rest is rounding and is taken as zero.
        double left = 1;
        for (auto& [w, c] : followers[Words()]) left -= prob[Words{w}];
        if (left < 0 && left > -3e-6) left = 0;
        for (const std::string& w : vocab) prob[Words{w}] += left / V;
      }
    }
    for (auto& [context, seen] : contextSeen) {
      if (context.empty()) continue;
      double num = 1, den = 1;
      // The n-grams that extend the context are one run of the ordered map, from the context on.
      for (auto it = prob.lower_bound(context); it != prob.end() && it->first.size() >= context.size() &&
                                                std::equal(context.begin(), context.end(), it->first.begin());
           ++it) {
        const auto& [ngram, p] = *it;
        // The run also holds the context itself and n-grams that are longer by two or more words.
        // Just those with one more word belong to this context's distribution.
        if (ngram.size() != context.size() + 1) continue;
        num -= p;
        // The shorter n-gram has a stored probability, because a text that holds "a b c" also
        // holds "b c". The call therefore does not reach the back-off weights, and it does not
        // matter that the map may visit "a b" before "b".
        den -= backoff(Words(context.begin() + 1, context.end()), ngram.back());
      }
      // A context with no mass left gets weight zero, kept as negative infinity; backoff() turns
      // that into a factor of 0 through std::pow.
      bow[context] = num <= 1e-6 ? -HUGE_VAL : std::log10(num / den);
    }
  }

  // Returns the discount factors for n-grams of length n, indexed by count, or an empty vector
  // when the order is not discounted. With 10, 4 and 2 n-grams seen once, twice and three times,
  // and none more often, maxcount falls from 7 to 2. Then a = 3*2/10 = 0.6; count 1 has r = 2*4/10
  // = 0.8 and factor 0.2/0.4 = 0.5; count 2 has r = 3*2/(2*4) = 0.75 and factor 0.15/0.4 = 0.375.
  std::vector<double> goodTuring(unsigned n, unsigned maxcount) const {
    // cc[c] is the number of different n-grams seen c times. It needs one place beyond maxcount,
    // since the factor for maxcount looks at the next higher count.
    std::vector<double> cc(maxcount + 2, 0);
    for (const auto& [ngram, c] : counts)
      if (ngram.size() == n && ngram.back() != "<s>" && c <= maxcount + 1) cc[static_cast<std::size_t>(c)] += 1;
    // Without singletons the division by cc[1] below has no meaning, so the order is left
    // undiscounted.
    if (cc[1] == 0) maxcount = 0;
    while (maxcount > 0 && cc[maxcount + 1] == 0) --maxcount;
    std::vector<double> g(maxcount ? maxcount + 1 : 1, 1.0);
    if (maxcount == 0) return std::vector<double>();  // identity: not discounted at all
    const double a = (maxcount + 1) * cc[maxcount + 1] / cc[1];
    for (unsigned c = 1; c <= maxcount; ++c) {
      // No n-gram has this count, so its factor is not needed; computing it would divide by zero.
      if (cc[c] == 0) continue;
      const double r = (c + 1) * cc[c + 1] / (c * cc[c]);
      g[c] = (r - a) / (1 - a);
      // An unusable factor is replaced by 1. In the bigrams of the three-sentence text, five occur
      // once and two twice, so maxcount falls to 1, a and r are both 0.8 and the factor is 0. The
      // vector still has two entries, which is why the denominator is raised there although no
      // count is reduced.
      if (g[c] <= 3e-6 || r > 1 || std::isnan(g[c])) g[c] = 1.0;
    }
    return g;
  }

  // p(word | context) with back-off (context oldest first).
  double backoff(const Words& context, const std::string& word) const {
    // Takes the stored probability if there is one, else drops the oldest word and multiplies by
    // the weight of the full context, or by 1 if that has none. In the three-sentence text at
    // order 2, "c" after "<s>" is unseen: 0.25/(5/9) = 0.45 times 2/9 gives 0.1. A word unknown
    // even as a unigram gets 0.
    Words ng(context);
    ng.push_back(word);
    if (auto it = prob.find(ng); it != prob.end()) return it->second;
    if (context.empty()) return 0;
    double b = 1;
    if (auto it = bow.find(context); it != bow.end()) b = std::pow(10.0, it->second);
    return b * backoff(Words(context.begin() + 1, context.end()), word);
  }
};

// Every n-gram line of a model text with its log probability.
std::map<Words, double> probsOfText(const std::string& text) {
  std::map<Words, double> out;
  std::istringstream in(text);
  unsigned section = 0;
  for (std::string line; std::getline(in, line);) {
    // The sscanf stands first because it also sets section, which holds for the lines that follow
    // until the next heading. A failed match leaves section as it was.
    if (std::sscanf(line.c_str(), "\\%u-grams:", &section) == 1 || line.empty() || line[0] == '\\' ||
        line.rfind("ngram ", 0) == 0)
      continue;
    std::istringstream fields(line);
    double p = 0;
    fields >> p;
    // Exactly section words are read after the probability, so a back-off weight at the end of the
    // line is left unread.
    Words w(section);
    for (auto& x : w) fields >> x;
    // Undoes the -99 of the text, so that it can be compared with the logarithm of a true zero.
    out[w] = p == -99 ? -HUGE_VAL : p;
  }
  return out;
}

using lm_test::kPapers;

TEST_F(ToolkitModel, ModelsNormaliseAndMatchAnIndependentReference) {
  std::vector<std::pair<std::string, std::string>> texts = {{"GPL-3", textOf("/usr/share/common-licenses/GPL-3")}};
  // Stops here if the licence text is missing on the machine or too short, as textOf reports
  // neither.
  ASSERT_GT(texts[0].second.size(), 5000u);
  for (int i = 0; i < 3; ++i) texts.push_back({"paper " + std::to_string(i), kPapers[i]});
  for (const auto& [name, forward] : texts) {
    for (unsigned order : {2u, 3u}) {
      // The same text, reversed or not, goes to the trainer and to the reference, so both see the
      // same events.
      const std::string text = order == 3 ? reversedLines(forward) : forward;
      SCOPED_TRACE(name + " order " + std::to_string(order));
      std::string arpa;
      stderrOf([&] { arpa = trained(text, static_cast<int>(order)); });
      ASSERT_FALSE(arpa.empty());

      const Reference ref(text, order);
      const std::map<Words, double> ours = probsOfText(arpa);
      unsigned compared = 0;
      for (const auto& [ngram, lp] : ours) {
        // Handled apart because the reference has no entry for "<s>": both sides would be negative
        // infinity, whose difference is not a number, and ASSERT_NEAR would fail.
        if (ngram == Words{"<s>"}) {
          EXPECT_EQ(lp, -HUGE_VAL);
          continue;
        }
        const double expected = std::log10(ref.backoff(Words(ngram.begin(), ngram.end() - 1), ngram.back()));
        ASSERT_NEAR(lp, expected, 1e-5) << testing::PrintToString(ngram);
        ++compared;
      }
      // The one n-gram left out of the comparison is "<s>", so this also checks that the model
      // lists it.
      EXPECT_EQ(compared + 1, ours.size());

      // Every context's word probabilities sum to one.
      Vocab vocab;
      Ngram lm(vocab, order);
      File file(streamOf(arpa));
      ASSERT_TRUE(lm.read(file));
      for (unsigned level = 0; level < order; ++level) {
        // One place more than the context has words, for the NoIndex that ends the list. At level
        // 0 the context is empty and the list is NoIndex alone.
        std::vector<WordIndex> keys(level + 1, NoIndex);
        TrieLevelIter<WordIndex, ContextNode> iter(lm.contextTree(), keys.data(), level);
        while (iter.next()) ASSERT_NEAR(lm.sumContextProbs(keys.data()), 1.0, 1e-5) << level;
      }
    }
  }
}

// ---- estimation edge cases ----

TEST_F(ToolkitModel, EstimationEdgeCases) {
  // The body of a case is a lambda, so an ASSERT that fails in it ends that case and the loop goes
  // on with the next.
  struct Case {
    std::string name;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"\"</s>\" contexts are discarded and \"<s>\" is never predicted",
       [] {
         Vocab v;
         NgramStats counts(v, 2);
         counts.countBuf("a b\n");
         Ngram lm(v, 2);
         lm.setDebugLevel(1);
         std::ostringstream debug;
         lm.setDebugStream(debug);
         ASSERT_TRUE(lm.estimate(counts, static_cast<Discount**>(nullptr)));
         const WordIndex end[] = {v.sentenceEndIndex(), NoIndex};
         EXPECT_EQ(lm.findContext(end), nullptr);
         EXPECT_NE(debug.str().find("discarded 1 2-gram contexts containing pseudo-events\n"), std::string::npos);
         EXPECT_EQ(*lm.lookupProb(v.sentenceStartIndex(), nullptr), kLog10ProbZero);
       }},
      {"left-over unigram mass goes to the zerotons only",
       [] {
         Vocab v;
         v.insertWord("zzz");  // in the vocabulary, never seen
         NgramStats counts(v, 1);
         counts.countBuf("a a b\n");
         ConstDiscount half(0.5);
         // One discount per n-gram length, the unigrams' first; the null entries further down
         // leave their order undiscounted.
         Discount* d[] = {&half};
         Ngram lm(v, 1);
         lm.estimate(counts, d);
         // a: 1.5/4, b: 0.5/4, </s>: 0.5/4; the 1.5/4 left all to "zzz".
         EXPECT_NEAR(*lm.lookupProb(v.lookupIndex("zzz"), nullptr), std::log10(1.5 / 4), 1e-6);
         EXPECT_NEAR(*lm.lookupProb(v.lookupIndex("a"), nullptr), std::log10(1.5 / 4), 1e-6);
       }},
      {"left-over mass without zerotons raises every unigram",
       [] {
         Vocab v;
         NgramStats counts(v, 1);
         counts.countBuf("a a b\n");
         ConstDiscount half(0.5);
         Discount* d[] = {&half};
         Ngram lm(v, 1);
         lm.estimate(counts, d);
         // 1.5/4 left over 3 words: a = 1.5/4 + 0.125.
         EXPECT_NEAR(*lm.lookupProb(v.lookupIndex("a"), nullptr), std::log10(1.5 / 4 + 0.125), 1e-6);
         const WordIndex none[] = {NoIndex};
         EXPECT_NEAR(lm.sumContextProbs(none), 1.0, 1e-6);
       }},
      {"a context that keeps no mass backs off with weight zero (-99)",
       [] {
         Vocab v;
         NgramStats counts(v, 2);
         counts.countBuf("a\n");
         Ngram lm(v, 2);
         lm.estimate(counts, static_cast<Discount**>(nullptr));
         // p(a | <s>) = 1: nothing left for the other words after "<s>".
         const WordIndex start[] = {v.sentenceStartIndex(), NoIndex};
         EXPECT_EQ(lm.findContext(start)->value().backoffWeight, kLog10ProbZero);
         // "<s> </s>" was not seen, so the score is the back-off weight plus the unigram's
         // logarithm, and negative infinity absorbs the second term.
         EXPECT_EQ(lm.scoreWord(v.sentenceEndIndex(), start), kLog10ProbZero);
       }},
      {"bigrams implied by trigram contexts are inserted once with their back-off value",
       [] {
         Vocab v;
         NgramStats counts(v, 3);
         counts.countBuf("x a b\ny a b\nz a b\n");
         // Every bigram is discounted to zero; the trigram contexts imply seven of them.
         ConstDiscount dropAll(0.0, 4);
         Discount* d[] = {nullptr, &dropAll, nullptr};
         Ngram lm(v, 3);
         lm.setDebugLevel(1);
         std::ostringstream debug;
         lm.setDebugStream(debug);
         lm.estimate(counts, d);
         // The seven are the bigrams that begin a trigram: "<s>" before "x", "y" and "z", each of
         // these before "a", and "a b". "b </s>" was counted too, but it is no context and so does
         // not come back.
         EXPECT_NE(debug.str().find("inserted 7 redundant 2-gram probs\n"), std::string::npos) << debug.str();
         const WordIndex a[] = {v.lookupIndex("a"), NoIndex};
         ASSERT_NE(lm.lookupProb(v.lookupIndex("b"), a), nullptr);
         EXPECT_FLOAT_EQ(*lm.lookupProb(v.lookupIndex("b"), a), lm.backoffProb(v.lookupIndex("b"), a, 0));
         EXPECT_EQ(lm.countNgrams(2), 7u);
       }},
      {"order 0 model is order 1; clear leaves zero probabilities",
       [] {
         Vocab v;
         Ngram lm(v, 0);
         EXPECT_EQ(lm.getOrder(), 1u);
         NgramStats counts(v, 1);
         counts.countBuf("a\n");
         lm.estimate(counts, static_cast<Discount**>(nullptr));
         EXPECT_EQ(lm.countNgrams(0), 0u);
         EXPECT_EQ(lm.countNgrams(1), 3u);  // <s> (zero), a, </s>
         lm.clear();
         const WordIndex none[] = {NoIndex};
         EXPECT_EQ(lm.scoreWord(v.lookupIndex("a"), none), kLog10ProbZero);
       }},
      {"a context longer than order - 1 words is cut to its most recent ones",
       [] {
         Vocab v;
         NgramStats counts(v, 2);
         counts.countBuf("a b\n");
         Ngram lm(v, 2);
         lm.estimate(counts, static_cast<Discount**>(nullptr));
         const WordIndex shortContext[] = {v.lookupIndex("a"), NoIndex};
         // Contexts are listed with the most recent word first. A model of order 2 looks at one
         // word, so "a" at the front is what counts and both "b" are ignored.
         const WordIndex longContext[] = {v.lookupIndex("a"), v.lookupIndex("b"), v.lookupIndex("b"), NoIndex};
         EXPECT_EQ(lm.scoreWord(v.lookupIndex("b"), longContext), lm.scoreWord(v.lookupIndex("b"), shortContext));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, so each case needs its own reset.
    toolkitState().reset();
    stderrOf(c.run);
  }
}

// ---- ARPA text ----

TEST_F(ToolkitModel, ReadWriteRoundTrip) {
  const std::string text = quietlyTrained(kPapers[1], 3);
  Vocab v;
  Ngram lm(v, 3);
  File in(streamOf(text));
  ASSERT_TRUE(lm.read(in));
  // Byte for byte equality requires that the seven digits of each number survive parsing and
  // printing, and that the n-grams come out in the same order.
  EXPECT_EQ(bufferText(lm), text);

  // Through a File too.
  std::FILE* f = std::tmpfile();
  {
    // The duplicate descriptor lets out be closed, which completes the text on disk, while f stays
    // open to read it back. Both share one file position, now at the end, hence the rewind below.
    File out(::fdopen(::dup(::fileno(f)), "w+"));
    ASSERT_TRUE(lm.writeArpa(out, 3));
    ASSERT_TRUE(out.close());
  }
  std::rewind(f);
  std::string fromFile;
  for (int c; (c = std::fgetc(f)) != EOF;) fromFile += static_cast<char>(c);
  std::fclose(f);
  EXPECT_EQ(fromFile, text);

  // -99 comes back as negative infinity, never a finite number.
  const WordIndex none[] = {NoIndex};
  EXPECT_EQ(*lm.lookupProb(v.sentenceStartIndex(), none), kLog10ProbZero);
}

TEST_F(ToolkitModel, ReadIntoOtherOrdersAndLimitedVocabulary) {
  const std::string order3 = quietlyTrained(kThreeSentences, 3);
  {
    Vocab v;
    Ngram lm(v, 2);
    lm.setDebugLevel(1);
    std::ostringstream debug;
    lm.setDebugStream(debug);
    File in(streamOf(order3));
    std::string err = stderrOf([&] { EXPECT_TRUE(lm.read(in)); });
    EXPECT_NE(debug.str().find("skipping 6 3-grams\n"), std::string::npos) << debug.str();
    EXPECT_EQ(err, "");  // counts checked only up to order 2
    EXPECT_EQ(lm.countNgrams(2), 7u);
    EXPECT_EQ(lm.getOrder(), 2u);
    // The bigrams of the order 3 text carry back-off weights, but in a model of order 2 they are
    // the longest n-grams. Written out again they have none, which gives the text of a model
    // trained at order 2.
    EXPECT_EQ(bufferText(lm), kOrder2);
  }
  {
    const std::string order2 = quietlyTrained(kThreeSentences, 2);
    Vocab v;
    Ngram lm(v, 3);
    File in(streamOf(order2));
    EXPECT_TRUE(lm.read(in));
    EXPECT_EQ(lm.getOrder(), 2u);
  }
  {
    Vocab v;
    v.insertWord("a");
    v.insertWord("b");
    Ngram lm(v, 2);
    lm.setDebugLevel(1);
    std::ostringstream debug;
    lm.setDebugStream(debug);
    File in(streamOf(quietlyTrained(kThreeSentences, 2)));
    std::string err = stderrOf([&] { EXPECT_TRUE(lm.read(in, true)); });
    EXPECT_EQ(v.lookupIndex("c"), NoIndex);
    EXPECT_NE(debug.str().find("discarded 1 OOV 1-grams\n"), std::string::npos) << debug.str();
    EXPECT_NE(debug.str().find("discarded 3 OOV 2-grams\n"), std::string::npos) << debug.str();
    EXPECT_EQ(err, "");  // dropped lines count as read
    // Three of the seven bigrams contain "c" ("a c", "b c" and "c </s>"), which leaves four.
    EXPECT_EQ(lm.countNgrams(2), 4u);
  }
}

TEST_F(ToolkitModel, ReaderErrorsAndWarnings) {
  // Declares two unigrams and one bigram and opens the unigram section, so a case that starts with
  // it goes on with unigram lines.
  const std::string head = "\\data\\\nngram 1=2\nngram 2=1\n\n\\1-grams:\n";
  struct Case {
    std::string text;
    bool ok;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"\\data\\\nsomething\n", false, "line 2: unexpected input\n"},
      {"\\data\\\nngram 101=1\n", false, "ngram order 101 out of range\n"},
      {"\\data\\\nngram 0=1\n", false, "ngram order 0 out of range\n"},
      {"\\data\\\nngram 1=-4\n", false, "ngram number -4 out of range\n"},
      {"\\data\\\nngram 1=1\n\\2-grams:\n", false, "invalid ngram order 2\n"},
      {head + "-1 a b c d\n", false, "ngram line has 4 fields (3 expected)\n"},
      {head + "-1\n", false, "ngram line has 1 fields (3 expected)\n"},
      {head + "x1 a\n", false, "bad prob \"x1\"\n"},
      {head + "-1 a zz\n", false, "bad bow \"zz\"\n"},
      {head + "-1 a\n-1 b\n", false, "reached EOF before \\end\\\n"},
      {head + "0.5 a\n-1 b\n\\2-grams:\n-1 a b\n\\end\\\n", true, "warning: questionable prob \"0.5\"\n"},
      {head + "-1 a\n-1 b\n\\2-grams:\n-1 a b -0.5\n\\end\\\n", true,
       "ignoring non-zero bow \"-0.5\" for maximal ngram\n"},
      {head + "-1 a\n-1 b\n\\2-grams:\n-1 a b\n\\end\\\n", true, "warning: no bow for prefix of ngram \"a b\"\n"},
      {head + "-1 <unk>\n-1 b\n\\2-grams:\n\\end\\\n", true,
       "warning: non-zero probability for <unk> in closed-vocabulary LM\n"},
      {head + "-1 a -1\n-1 b\n\\2-grams:\n-1 a b\n-1 a c\n\\end\\\n", true, "warning: 2 2-grams read, expected 1\n"},
      {"KELDA_BINARY_NGRAM_002\n", false, "could not read ngram order\n"},
      {"", false, "reached EOF before \\end\\\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Vocab v;
    Ngram lm(v, 2);
    File in(streamOf(c.text));
    // Starts as the opposite of the expected result, so the check holds only if read() really ran
    // and set it.
    bool ok = !c.ok;
    const std::string err = stderrOf([&] { ok = lm.read(in); });
    EXPECT_EQ(ok, c.ok);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST_F(ToolkitModel, MemoryTextGrowsPastTenMebibytes) {
  char* text = nullptr;
  std::uint64_t length = 0, capacity = 0;
  const std::string piece(1 << 20, 'x');
  // A null text with zero length and capacity is a valid start. Each call may move the buffer and
  // updates text, length and capacity together. The length leaves out the terminator, so the
  // capacity must exceed it.
  for (int i = 0; i < 11; ++i) ASSERT_EQ(write_str_into_buf(length, text, piece.data(), piece.size(), capacity), 0);
  EXPECT_EQ(length, 11u << 20);
  EXPECT_GT(capacity, length);
  EXPECT_EQ(text[length], '\0');
  EXPECT_EQ(text[length - 1], 'x');
  // One piece bigger than any step still fits at once.
  const std::string big(25u << 20, 'y');
  ASSERT_EQ(write_str_into_buf(length, text, big.data(), big.size(), capacity), 0);
  EXPECT_EQ(length, (11u << 20) + big.size());
  EXPECT_EQ(text[length - 1], 'y');
  EXPECT_EQ(text[length], '\0');
  std::free(text);

  // A model whose text is over 10 MiB: the final buffer holds it all.
  Vocab v;
  std::string sentences;
  // Each word occurs once among 480000 events, so its line is a nine-character number, a tab, the
  // word and a line feed: about 45 bytes, or nearly 11 million in all.
  for (int i = 0; i < 240000; ++i) sentences += "w" + std::to_string(i) + "_a_rather_long_word_spelling\n";
  int rc = -1;
  std::string model;
  stderrOf([&] { model = trained(sentences, 1, &rc); });
  ASSERT_EQ(rc, 0);
  EXPECT_GT(model.size(), 10485760u);
  EXPECT_EQ(model.substr(model.size() - 6), "\\end\\\n");
}

// ---- the training entry ----

TEST_F(ToolkitModel, TrainingEntryEdgeCases) {
  // A last sentence without its line feed is not counted.
  std::string a, b;
  stderrOf([&] {
    a = trained("a b\nc d", 2);
    b = trained("a b\n", 2);
  });
  EXPECT_EQ(a, b);

  // Empty or blank text: nothing counted; the model holds "<s>" and "</s>".
  for (const char* text : {"", "\n \n\t\n"}) {
    SCOPED_TRACE(text);
    int rc = -1;
    std::string model;
    stderrOf([&] { model = trained(text, 2, &rc); });
    EXPECT_EQ(rc, 0);
    EXPECT_NE(model.find("ngram 1=2\nngram 2=0\n"), std::string::npos) << model;
  }

  // Order 0: counted at order 0, modelled at order 1, with the message.
  int rc = -1;
  std::string model;
  // With nothing counted, the whole mass is left over and goes in equal parts to "a", "b" and
  // "</s>": log10(1/3) = -0.4771213.
  const std::string err = stderrOf([&] { model = trained("a b\n", 0, &rc); });
  EXPECT_EQ(rc, 0);
  EXPECT_NE(err.find("LM order must be positive -- set to 1\n"), std::string::npos);
  // The words joined the vocabulary while counting; the left-over mass goes evenly to them.
  EXPECT_EQ(model, "\n\\data\\\nngram 1=4\n\n\\1-grams:\n-0.4771213\t</s>\n-99\t<s>\n-0.4771213\ta\n"
                   "-0.4771213\tb\n\n\\end\\\n");

  // "-pau-" is a unigram of zero probability only when the text holds it; "<unk>" is never
  // predicted (a non-event of the closed vocabulary), and a context holding it is discarded.
  std::string withPause, withUnknown;
  stderrOf([&] {
    withPause = trained("a -pau- b\n", 2);
    withUnknown = trained("a <unk> b\n", 2);
  });
  EXPECT_NE(withPause.find("\n-99\t-pau-"), std::string::npos) << withPause;
  EXPECT_EQ(trained("a b\n", 2).find("-pau-"), std::string::npos);
  // The two searches cover "<unk>" as the last word of a line and "<unk>" followed by another
  // word.
  EXPECT_EQ(withUnknown.find("<unk>\n"), std::string::npos) << withUnknown;
  EXPECT_EQ(withUnknown.find("<unk> "), std::string::npos) << withUnknown;

  // A negative order is refused with the holder left empty.
  ngram_holder holder;
  // A value that training would not report for this call, so that the check below shows that a
  // refused call leaves length alone.
  std::int64_t length = 7;
  stderrOf([&] { EXPECT_EQ(ngramTrain(&holder, "a\n", -2, &length), -1); });
  EXPECT_EQ(holder.text, nullptr);
  EXPECT_EQ(length, 7);
}

TEST_F(ToolkitModel, CopyOut) {
  ngram_holder holder;
  std::int64_t length = 0;
  stderrOf([&] { ASSERT_EQ(ngramTrain(&holder, kThreeSentences, 2, &length), 0); });
  ASSERT_EQ(length, static_cast<std::int64_t>(std::strlen(kOrder2)));
  // One byte longer than the text and filled with a mark, so that a write past the end, or one by
  // the refused call, would show.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '#');

  std::int64_t capacity = length - 1;  // one short: refused, the text stays
  EXPECT_EQ(ngramCopyOut(&holder, &capacity, buffer.data()), -1);
  EXPECT_EQ(capacity, length - 1);
  EXPECT_NE(holder.text, nullptr);
  EXPECT_EQ(buffer[0], '#');

  capacity = length;  // exactly the length
  EXPECT_EQ(ngramCopyOut(&holder, &capacity, buffer.data()), 0);
  EXPECT_EQ(capacity, length);
  EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(length)), kOrder2);
  EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '#');  // no NUL written
  EXPECT_EQ(holder.text, nullptr);
  // A successful copy gives up the text but keeps the size, so whether anything is left to copy
  // shows in text, not in size.
  EXPECT_EQ(holder.size, length);

  capacity = length;  // a second copy: nothing left
  EXPECT_EQ(ngramCopyOut(&holder, &capacity, buffer.data()), -1);

  // Through the toolkit record, as the engine binds it.
  const ngram_toolkit* kit = toolkit();
  stderrOf([&] { ASSERT_EQ(kit->train(&holder, kThreeSentences, 1, &length), 0); });
  std::vector<char> out(static_cast<std::size_t>(length));
  capacity = length;
  EXPECT_EQ(kit->copy_out(&holder, &capacity, out.data()), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), kOrder1);
}

TEST_F(ToolkitModel, TwoThreadsTrainAtOnce) {
  std::string first, second;
  stderrOf([&] {
    // The capture surrounds both threads, since the error stream belongs to the whole process. The
    // join must come before the lambda ends: until then the thread may still write to first and to
    // the captured stream.
    std::thread t([&] { first = trained(kPapers[2], 3); });
    second = trained(kPapers[2], 3);
    t.join();
  });
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace ngramkit
