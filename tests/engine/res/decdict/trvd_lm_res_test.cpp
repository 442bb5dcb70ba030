/*
 * Runs the n-gram language model through its whole life: reading ARPA text, answering queries with
 * back-off, saving and loading in text and binary, refusing damaged data, and merging two models
 * by weight. Word strings become ids through a dictionary that must be set before text is loaded,
 * whereas the binary form already holds ids. Probabilities are stored in steps of 1/256, so values
 * from text are compared within one step, while models are compared by their serialised bytes. The
 * last tests build small models straight from ids, so that the merge and back-off arithmetic can
 * be worked out by hand.
 */
#include "engine/res/decdict/trvd_lm_res.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "tests/engine/res/decdict/testutil/decdict_fixture.h"

namespace trvd_lm_res_test {

using namespace decdict_test;

// This is about 0.0039, so a text value such as -0.60206 cannot be expected back exactly.
constexpr double k_step = 1.0 / 256;  // the stored resolution of a log10 value

// A dictionary working copy with a language model over it.
struct lm_env {
  // The member order matters: the working copy is built from s and writes its result to rc, so
  // both must be initialised before it. The model comes last and is destroyed first, while the
  // dictionary it points to still exists. Tests check rc before they use the model.
  saved_dict s;
  int rc = -1;
  working w{s, &rc};
  sres::trvd_lm_res lm{lib()};
  lm_env() { lm.set_dict_res(w.dict.get()); }
};

// Copies the bytes, so the result can still be compared after the model is loaded again or
// destroyed.
bytes blob_of(const sres::trvd_lm_res& lm) { return bytes(lm.blob(), lm.blob() + lm.blob_size()); }

// The model as the n-gram toolkit writes it: tabs, -99, "<s>" at -99, three-digit exponents.
std::string toolkit_arpa() {
  // The counts in the head match the rows below, six unigrams and four bigrams. Rows without a
  // third column, such as "usual", give no back-off weight.
  return "\\data\\\nngram 1=6\nngram 2=4\n\n\\1-grams:\n"
         "-99\t<s>\t-3.010300e-001\n"
         "-6.989700e-001\t</s>\n"
         "-1.000000e+000\tcat\t-2.000000e-001\n"
         "-1.000000e+000\tdog\t-1.000000e-001\n"
         "-6.020600e-001\tthe\t-3.000000e-001\n"
         "-99\tusual\n"
         "\n\\2-grams:\n"
         "-3.010300e-001\t<s> the\n"
         "-3.010300e-001\tthe cat\n"
         "-3.010300e-001\tthe dog\n"
         "-1.000000e-002\tcat </s>\n"
         "\n\\end\\\n";
}

TEST(TrvdLmRes, TextFromFileAndMemoryGiveOneModelAndItsQueries) {
  lm_env e;
  ASSERT_EQ(e.rc, 0);
  ASSERT_EQ(e.lm.load_from_memory(trellis_fixture::trigram_arpa().c_str(), 0), 0);
  EXPECT_EQ(e.lm.lm_order(), 3);
  sres::test::write_file(e.s.dir.file("m.arpa"), trellis_fixture::trigram_arpa());
  sres::trvd_lm_res from_file(lib());
  from_file.set_dict_res(e.w.dict.get());
  ASSERT_EQ(from_file.load_form_txt(e.s.dir.file("m.arpa").c_str()), 0);
  EXPECT_EQ(blob_of(from_file), blob_of(e.lm));

  // Sums in the expected values are back-off cases. "<s> the dog" is no stored trigram, so its
  // value is the bigram "the dog" at -0.4 plus the context's weight of -0.1, giving -0.5. The
  // value -1e10 stands for a known word with zero probability; DBL_MAX marks a query with an
  // unknown word, and being positive it cannot be mistaken for a log probability.
  struct {
    const char *w1, *w2, *w3;
    double expect;
  } cases[] = {
      {"the", nullptr, nullptr, -1.5},   {"usual", nullptr, nullptr, -1e10},  {"the", "dog", nullptr, -0.4},
      {"dog", "cat", nullptr, -1.7 - 0.2}, {"<s>", "the", "cat", -0.1},      {"<s>", "the", "dog", -0.4 - 0.1},
      {"a", "i", "read", -0.2},           {"zebra", nullptr, nullptr, DBL_MAX}, {"the", "zebra", nullptr, DBL_MAX},
  };
  for (const auto& c : cases) {
    // The third word is tested first, because a trigram case has a second word as well.
    const double got = c.w3 ? e.lm.tri_prob(c.w1, c.w2, c.w3) : c.w2 ? e.lm.bi_prob(c.w1, c.w2) : e.lm.uni_prob(c.w1);
    // The two special values are returned exactly; the others have passed through the 1/256 steps
    // and need the tolerance.
    if (c.expect == DBL_MAX || c.expect == -1e10) EXPECT_EQ(got, c.expect) << c.w1;
    else EXPECT_NEAR(got, c.expect, k_step) << c.w1 << " " << (c.w2 ? c.w2 : "") << " " << (c.w3 ? c.w3 : "");
  }
  EXPECT_NEAR(e.lm.uni_bow("the"), -0.3, k_step);
  EXPECT_EQ(e.lm.uni_bow("zebra"), DBL_MAX);
  EXPECT_EQ(e.lm.contains("i", "read", "a"), 1);
  // contains looks for a stored n-gram and does not back off: the three words are known, but this
  // sequence is not in the model. With a null third word it looks for the bigram.
  EXPECT_EQ(e.lm.contains("i", "read", "book"), 0);
  EXPECT_EQ(e.lm.contains("the", "cat", nullptr), 1);
  EXPECT_EQ(e.lm.contains("the", "zebra", nullptr), 0);

  trvd::LmTrigramView tv{};
  trvd::LmBigramView bv{};
  ASSERT_EQ(e.lm.assign_to(&tv), 0);
  // A trigram model can fill the bigram view as well; the view then shows its nine bigrams.
  ASSERT_EQ(e.lm.assign_to(&bv), 0);
  EXPECT_EQ(tv.tri_num, 4);
  EXPECT_EQ(bv.bi_num, 9);
  EXPECT_EQ(tv.word_num, e.lm.info().word_num);
  sres::trvd_lm_res empty(lib());
  EXPECT_EQ(empty.assign_to(&bv), -1);
}

TEST(TrvdLmRes, ToolkitTextReadsAsIs) {
  lm_env e;
  ASSERT_EQ(e.rc, 0);
  ASSERT_EQ(e.lm.load_from_memory(toolkit_arpa().c_str(), 0), 0);
  EXPECT_EQ(e.lm.lm_order(), 2);
  EXPECT_NEAR(e.lm.uni_prob("the"), -0.60206, k_step);
  // The text's -99 becomes -1e10, as "<s>" is never predicted, but its back-off weight is kept
  // because it does serve as a context.
  EXPECT_EQ(e.lm.uni_prob("<s>"), -1e10);
  EXPECT_NEAR(e.lm.uni_bow("<s>"), -0.30103, k_step);
  EXPECT_NEAR(e.lm.bi_prob("cat", "</s>"), -0.01, k_step);
  // "dog the" is not among the four bigrams, so the result is the weight of "dog" plus the unigram
  // of "the": -0.1 - 0.60206 = -0.70206.
  EXPECT_NEAR(e.lm.bi_prob("dog", "the"), -0.1 - 0.60206, k_step);
}

TEST(TrvdLmRes, ArpaAndBinaryRoundTrips) {
  lm_env e;
  ASSERT_EQ(e.rc, 0);
  ASSERT_EQ(e.lm.load_from_memory(trellis_fixture::trigram_arpa().c_str(), 0), 0);
  ASSERT_EQ(e.lm.save_to_txt(e.s.dir.file("out.arpa").c_str()), 0);
  const std::string text = sres::test::read_file(e.s.dir.file("out.arpa"));
  // uni_num includes three fixed words that the written count leaves out.
  EXPECT_NE(text.find("ngram 1=" + std::to_string(e.lm.info().uni_num - 3) + "\n"), std::string::npos);
  EXPECT_NE(text.find("\\3-grams:\n"), std::string::npos);

  // The written text read back answers the same.
  sres::trvd_lm_res again(lib());
  again.set_dict_res(e.w.dict.get());
  ASSERT_EQ(again.load_form_txt(e.s.dir.file("out.arpa").c_str()), 0);
  const char* words[] = {"<s>", "</s>", "the", "cat", "dog", "i", "read", "a", "book", "usual"};
  for (const char* a : words) {
    // The tolerance is far below one storage step: the written values must fall back on the same
    // steps when read, or the error would be about 0.004. The loops ask for 10 unigrams, 100
    // bigrams and 1000 trigrams, so backed-off answers are compared too.
    EXPECT_NEAR(again.uni_prob(a), e.lm.uni_prob(a), 1e-6) << a;
    for (const char* b : words) {
      EXPECT_NEAR(again.bi_prob(a, b), e.lm.bi_prob(a, b), 1e-6) << a << " " << b;
      for (const char* c : words) EXPECT_NEAR(again.tri_prob(a, b, c), e.lm.tri_prob(a, b, c), 1e-6);
    }
  }

  // Binary: the text form names the ARPA file; the saved file loads to the same blob.
  sres::test::write_file(e.s.dir.file("lm.arpa"), trellis_fixture::trigram_arpa());
  sres::test::write_file(e.s.dir.file("lm.res"), text_form("trvd_lm", 24, "lm_name", e.s.dir.file("lm.arpa")));
  sres::trvd_lm_res text_res(lib());
  text_res.set_dict_res(e.w.dict.get());
  ASSERT_EQ(text_res.LoadFromTextFile(e.s.dir.file("lm.res").c_str(), true), 0);
  ASSERT_EQ(text_res.SaveToBinaryFile(e.s.dir.file("lm.bin").c_str(), true, false), 0);
  sres::trvd_lm_res bin(missing_lib());  // a binary load needs no Trellisres
  // No dictionary is set here either; the binary form carries ids, and loading it does not need
  // the words.
  ASSERT_EQ(bin.LoadFromBinaryFile(e.s.dir.file("lm.bin").c_str(), true), 0);
  EXPECT_EQ(blob_of(bin), blob_of(e.lm));
  EXPECT_STREQ(bin.language_name(), "English");
  // The size in the head counts the 1024 bytes of the head itself as well as the blob.
  EXPECT_EQ(bin.head()->data_size(), 1024 + bin.blob_size());

  // Copies of the data, with and without the head.
  std::vector<char> buf(static_cast<std::size_t>(bin.image_size()));
  // size is the buffer's capacity on the way in and the number of bytes written on the way out, so
  // it is set again before each call. One byte too few gives 521, while a capacity of zero is
  // refused with 6.
  std::int64_t size = static_cast<std::int64_t>(buf.size()) - 1;
  EXPECT_EQ(bin.save_to_memory(buf.data(), &size, 1), 521);
  size = 0;
  EXPECT_EQ(bin.save_to_memory(buf.data(), &size, 1), 6);
  size = static_cast<std::int64_t>(buf.size());
  // The last argument chooses the form: 0 writes the bare blob, 1 puts the head before it. The
  // same buffer serves both, as it was sized for the longer one.
  ASSERT_EQ(bin.save_to_memory(buf.data(), &size, 0), 0);
  EXPECT_EQ(size, bin.blob_size());
  EXPECT_EQ(0, std::memcmp(buf.data(), bin.blob(), static_cast<std::size_t>(size)));
  size = static_cast<std::int64_t>(buf.size());
  ASSERT_EQ(bin.save_to_memory(buf.data(), &size, 1), 0);
  sres::trvd_lm_res mem(missing_lib());
  // True tells the loader that a head comes first; bare blobs elsewhere in these tests are loaded
  // with false.
  ASSERT_EQ(mem.LoadFromMemory(buf.data(), size, true), 0);
  EXPECT_EQ(blob_of(mem), blob_of(e.lm));

  sres::test::write_file(e.s.dir.file("no_key.res"), text_form("trvd_lm", 24, "other", "x"));
  EXPECT_EQ(text_res.LoadFromTextFile(e.s.dir.file("no_key.res").c_str(), true), -1);
}

TEST(TrvdLmRes, DamagedModelsAreRefusedAndTheLoadedOneKept) {
  lm_env e;
  ASSERT_EQ(e.rc, 0);
  ASSERT_EQ(e.lm.load_from_memory(trellis_fixture::trigram_arpa().c_str(), 0), 0);
  const bytes good = blob_of(e.lm);
  const std::int32_t W = e.lm.info().word_num;
  // The info pointers point into the blob, so subtracting its start gives an index in int32 units,
  // the unit in which the damage is written below.
  const std::size_t bi_w2 = static_cast<std::size_t>(e.lm.info().bi_w2 - reinterpret_cast<const std::int32_t*>(e.lm.blob()));
  const std::size_t bi_start = static_cast<std::size_t>(e.lm.info().bi_start - reinterpret_cast<const std::int32_t*>(e.lm.blob()));
  // Ids run from 0 to W - 1, so W is the first bad one. The value 1000 makes the start table fall,
  // since this model has nine bigrams and no later start can exceed that. The first int32 holds
  // the order and the last one the word count.
  struct {
    const char* name;
    std::size_t word;  // int32 to change; SIZE_MAX: cut the last word
    std::int32_t v;
    int expect;
  } cases[] = {{"word id past the dictionary", bi_w2, W, 1290},
               {"negative word id", bi_w2, -1, 1290},
               {"falling starts", bi_start + 1, 1000, 1290},
               {"order 4", 0, 4, 1290},
               {"cut", SIZE_MAX, 0, 1290},
               {"word count past the dictionary", good.size() / 4 - 1, W + 1, 1290}};
  sres::trvd_lm_res target(lib());
  target.set_dict_res(e.w.dict.get());
  ASSERT_EQ(target.LoadFromMemory(good.data(), static_cast<std::int64_t>(good.size()), false), 0);
  for (const auto& c : cases) {
    // Each case starts from the good bytes again, so one kind of damage cannot hide another.
    bytes b = good;
    if (c.word == SIZE_MAX) b.resize(b.size() - 4);
    else trvd::wr<std::int32_t>(b.data(), c.word, c.v);
    EXPECT_EQ(target.LoadFromMemory(b.data(), static_cast<std::int64_t>(b.size()), false), c.expect) << c.name;
    EXPECT_EQ(blob_of(target), good) << c.name;
  }
}

// A serialised model over ids 0 .. probs.size() - 1 (unigrams only, w >= 3 used).
bytes unigram_blob(const std::vector<double>& probs, int* rc) {
  // The position in probs is the word id, and -1 fills the unused second and third ids. One empty
  // list serves for both bigrams and trigrams.
  std::vector<sres::trvd_ngram> uni, none;
  for (std::size_t w = 0; w < probs.size(); ++w) uni.push_back({static_cast<std::int32_t>(w), -1, -1, probs[w], 0});
  bytes b;
  *rc = sres::trvd_lm_res::serialize_ngram(uni, none, none, &b);
  return b;
}

TEST(TrvdLmRes, MergeInterpolatesAndChecksOrders) {
  lm_env e;
  ASSERT_EQ(e.rc, 0);
  sres::trvd_lm_res left(lib()), right(lib()), merged(lib()), bigram(lib());
  // All four models share one dictionary, so an id means the same word in each; the id-by-id
  // comparison below depends on it.
  for (auto* m : {&left, &right, &merged, &bigram}) m->set_dict_res(e.w.dict.get());
  ASSERT_EQ(left.load_from_memory(trellis_fixture::trigram_arpa().c_str(), 0), 0);
  const std::vector<std::vector<std::string>> sentences = {{"<s>", "i", "read", "a", "book", "</s>"},
                                                           {"<s>", "the", "dog", "is", "good", "</s>"},
                                                           {"<s>", "the", "cat", "sing", "</s>"}};
  ASSERT_EQ(right.load_from_memory(trvd_testkit::arpa_from_sentences(sentences).c_str(), 0), 0);
  ASSERT_EQ(right.lm_order(), 3);
  ASSERT_EQ(bigram.load_from_memory(toolkit_arpa().c_str(), 0), 0);

  // The order is 3 on the left and 2 on the right, and models of different order cannot be merged.
  EXPECT_EQ(merged.merge(&left, &bigram, 0.5), 6);
  EXPECT_EQ(merged.merge(nullptr, &right, 0.5), 516);
  EXPECT_EQ(merged.merge(&left, nullptr, 0.5), 516);
  EXPECT_EQ(merged.merge(&left, &right, 1.5), 6);
  // The refused merges have left the target empty, with order 0.
  EXPECT_EQ(merged.lm_order(), 0);

  // lamada 1: every bigram and trigram of the left keeps its stored probability.
  ASSERT_EQ(merged.merge(&left, &right, 1.0), 0);
  const trvd::LmInfo& L = left.info();
  for (std::int32_t w1 = 0; w1 < L.word_num; ++w1) {
    // The successors of w1 lie from bi_start[w1] up to, but not including, bi_start[w1 + 1]; a
    // bigram's position j indexes tri_start in the same way. The tables therefore have one entry
    // more than there are rows.
    for (std::int32_t j = L.bi_start[w1]; j < L.bi_start[w1 + 1]; ++j) {
      // Positions differ between the models, because the right model's n-grams are sorted in among
      // the left's. The match is looked up by ids, and the merged position mj then serves as the
      // context for the trigram lookup.
      const std::int64_t mj = merged.bigram_at(w1, L.bi_w2[j]);
      ASSERT_GE(mj, 0);
      EXPECT_EQ(merged.info().bi_prob[mj], L.bi_prob[j]);
      for (std::int32_t k = L.tri_start[j]; k < L.tri_start[j + 1]; ++k) {
        const std::int64_t mk = merged.trigram_at(mj, L.tri_w3[k]);
        ASSERT_GE(mk, 0);
        EXPECT_EQ(merged.info().tri_prob[mk], L.tri_prob[k]);
      }
    }
  }
  // The right's n-grams the left lacks are there too.
  EXPECT_EQ(merged.contains("dog", "is", "good"), 1);
  EXPECT_EQ(merged.contains("the", "dog", "is"), 1);
}

// Each item merges the package's general model with its paper's model: a merge made before with
// the same left model, an equal right model and the same weight gives the same blob; another
// right model or weight its own; a left model loaded anew is merged anew.
TEST(TrvdLmRes, MergeOfModelsMergedBeforeGivesTheSameModel) {
  lm_env e;
  ASSERT_EQ(e.rc, 0);
  auto blob_of = [](const sres::trvd_lm_res& m) { return bytes(m.blob(), m.blob() + m.blob_size()); };
  auto arpa_of = [](std::vector<std::vector<std::string>> sentences) {
    return trvd_testkit::arpa_from_sentences(sentences);
  };
  const std::string paper = arpa_of({{"<s>", "i", "read", "a", "book", "</s>"}, {"<s>", "the", "dog", "is", "good", "</s>"}});
  const std::string other = arpa_of({{"<s>", "the", "cat", "sing", "</s>"}});
  sres::trvd_lm_res left(lib()), fresh_left(lib());
  // Keeps every right and merged model alive to the end, so no later model can take an earlier
  // one's address, and the repeated merges below really use different objects with equal content.
  std::vector<std::unique_ptr<sres::trvd_lm_res>> made;
  auto model = [&](const std::string& arpa) {
    made.push_back(std::make_unique<sres::trvd_lm_res>(lib()));
    made.back()->set_dict_res(e.w.dict.get());
    // An ASSERT macro returns without a value, which does not compile in a lambda that returns a
    // pointer, hence EXPECT.
    EXPECT_EQ(made.back()->load_from_memory(arpa.c_str(), 0), 0);
    return made.back().get();
  };
  auto merged = [&](sres::trvd_lm_res* l, const std::string& right_arpa, double lamada) {
    // This pointer stays valid through the next push_back: the vector may move its unique_ptrs,
    // but not the models they own.
    sres::trvd_lm_res* right = model(right_arpa);
    made.push_back(std::make_unique<sres::trvd_lm_res>(lib()));
    made.back()->set_dict_res(e.w.dict.get());
    EXPECT_EQ(made.back()->merge(l, right, lamada), 0);
    return blob_of(*made.back());
  };
  for (auto* m : {&left, &fresh_left}) m->set_dict_res(e.w.dict.get());
  ASSERT_EQ(left.load_from_memory(trellis_fixture::trigram_arpa().c_str(), 0), 0);
  const bytes first = merged(&left, paper, 0.5);
  ASSERT_FALSE(first.empty());
  const bytes with_other = merged(&left, other, 0.5);
  const bytes other_weight = merged(&left, paper, 0.2);
  EXPECT_NE(with_other, first);
  EXPECT_NE(other_weight, first);
  // Other merges lie between each result and its repeat, so the repeats also hold when the model
  // wanted is not the latest one made.
  EXPECT_EQ(merged(&left, paper, 0.5), first);  // an equal paper model of another item
  EXPECT_EQ(merged(&left, other, 0.5), with_other);
  EXPECT_EQ(merged(&left, paper, 0.2), other_weight);
  // The left model replaced: the merge is the one a fresh model with that text gives.
  ASSERT_EQ(left.load_from_memory(other.c_str(), 0), 0);
  ASSERT_EQ(fresh_left.load_from_memory(other.c_str(), 0), 0);
  // left is the same object with new content. A result tied to its address alone would still equal
  // the first merge, so the check is against a second object loaded with the same text.
  const bytes after = merged(&left, paper, 0.5);
  EXPECT_NE(after, first);
  EXPECT_EQ(after, merged(&fresh_left, paper, 0.5));
}

TEST(TrvdLmRes, MergeGivesARightOnlyUnigramItsShare) {
  // Left knows ids 3..5, right 3..6: id 6 is mixed from nothing on the left.
  int rc = -1;
  // Ids 0 to 2 are fixed words whose values play no part in the sums below.
  const bytes l = unigram_blob({0, 0, 0, -1.0, -0.5, -0.4}, &rc);
  ASSERT_EQ(rc, 0);
  const bytes r = unigram_blob({0, 0, 0, -1.0, -0.6, -0.6, -1.2}, &rc);
  ASSERT_EQ(rc, 0);
  sres::trvd_lm_res left(lib()), right(lib()), merged(lib());
  ASSERT_EQ(left.LoadFromMemory(l.data(), static_cast<std::int64_t>(l.size()), false), 0);
  ASSERT_EQ(right.LoadFromMemory(r.data(), static_cast<std::int64_t>(r.size()), false), 0);
  ASSERT_EQ(merged.merge(&left, &right, 0.5), 0);
  ASSERT_EQ(merged.info().word_num, 7);
  // Before redistribution id 6 is log10(0.5 * 10^p); then every word w >= 3 gains the share of
  // the mass left over.
  auto stored = [](const sres::trvd_lm_res& m, int w) { return trvd::dq_score(m.info().uni_prob[w]); };
  // With unrounded values the left sums to 0.8143 and the right to 0.6655, so the mass is 0.7399
  // and each of the four words gains 0.2601 / 4 = 0.0650. Id 6 then has 0.0315 + 0.0650 = 0.0966,
  // about -1.015 as a log10.
  double mass = 0;
  for (int w = 3; w < 7; ++w) {
    // The left table ends at id 5, so id 6 must not be read from it and counts as probability 0.
    const double lp = w < 6 ? std::pow(10.0, stored(left, w)) : 0.0;
    mass += 0.5 * lp + 0.5 * std::pow(10.0, stored(right, w));
  }
  const double share = (1 - mass) / 4;
  EXPECT_NEAR(stored(merged, 6), std::log10(0.5 * std::pow(10.0, stored(right, 6)) + share), k_step);
  EXPECT_NEAR(stored(merged, 4),
              std::log10(0.5 * std::pow(10.0, stored(left, 4)) + 0.5 * std::pow(10.0, stored(right, 4)) + share), k_step);
}

TEST(TrvdLmRes, ExhaustedContextGetsBackoffZeroAndNoNan) {
  // History 5's successors take all mass, and so do their unigrams: the weight is 0. Word 5 has
  // no mass left to take: its probability is clamped, not NaN.
  std::vector<sres::trvd_ngram> uni = {{0, -1, -1, 0, 0},           {1, -1, -1, 0, 0},
                                       {2, -1, -1, 0, 0},           {3, -1, -1, std::log10(0.5), 0},
                                       {4, -1, -1, std::log10(0.5), 0}, {5, -1, -1, -1e10, 0}};
  // The weight is the mass left by the bigrams over the mass left by the same words' unigrams.
  // Here both are 1 - (0.5 + 0.5) = 0, and a plain division would give NaN.
  std::vector<sres::trvd_ngram> bi = {{5, 3, -1, std::log10(0.5), 7}, {5, 4, -1, std::log10(0.5), 7}};
  std::vector<sres::trvd_ngram> tri;
  sres::trvd_lm_res::re_calc_bows(uni, bi, tri);
  EXPECT_EQ(uni[5].bow, 0.0);
  EXPECT_EQ(uni[5].prob, -1e10);
  for (const auto& u : uni) EXPECT_FALSE(std::isnan(u.prob) || std::isinf(u.prob) || std::isnan(u.bow));
}

TEST(TrvdLmRes, SavedUnigramCountLeavesOutTheThreeFixedWords) {
  int rc = -1;
  const bytes b = unigram_blob(std::vector<double>(103, -2.0), &rc);
  ASSERT_EQ(rc, 0);
  sres::trvd_lm_res lm(lib());
  ASSERT_EQ(lm.LoadFromMemory(b.data(), static_cast<std::int64_t>(b.size()), false), 0);
  ASSERT_EQ(lm.info().uni_num, 103);
  sres::test::temp_folder dir;
  ASSERT_EQ(lm.save_to_txt(dir.file("u.arpa").c_str()), 0);
  const std::string text = sres::test::read_file(dir.file("u.arpa"));
  // rfind with position 0 can match only at the start, so this tests a prefix: 103 ids less the
  // three fixed words are written as 100.
  EXPECT_EQ(text.rfind("\\data\\\nngram 1=100\n\n\\1-grams:\n", 0), 0u) << text.substr(0, 60);
  // A file that cannot be opened for writing gives 771, while a model with nothing loaded gives 3.
  EXPECT_EQ(lm.save_to_txt("/nonexistent/dir/u.arpa"), 771);
  sres::trvd_lm_res empty(lib());
  EXPECT_EQ(empty.save_to_txt(dir.file("e.arpa").c_str()), 3);
}

}  // namespace trvd_lm_res_test
