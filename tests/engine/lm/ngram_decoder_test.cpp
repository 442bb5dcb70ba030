// The per-paper models as the decoder's language-model reader takes them: each paper's forward
// model (order 2) and backward model (order 3, reversed sentences, sentence tags swapped) load over
// a dictionary of the paper's words, and the reader's blob loads back with the header's counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lm/ngram_train.h"
#include "tests/engine/lm/testutil/paper_texts.h"
#include "engine/text/paper/decdictres.h"
#include "engine/trellis/lm_dict.h"
#include "engine/trellis/lm_mode.h"
#include "tests/engine/trellis/testutil/trellis_fixture.h"

namespace {

// Trains the two models each paper needs and checks that the decoder's reader accepts them. Text
// goes through train to ARPA text, the backward one from reversed lines with its sentence tags
// swapped afterwards, then into LmMode over a dictionary built from the same paper, and last
// through a memory blob into a second LmMode. The n-gram counts are compared with the ARPA header
// after both loads. A failed training gives an empty string.
std::string train(const std::string& text, int order) {
  ngram_holder holder;
  std::int64_t length = 0;
  testing::internal::CaptureStderr();
  const int rc = ngramkit::ngramTrain(&holder, text.c_str(), order, &length);
  testing::internal::GetCapturedStderr();
  if (rc != 0) return "";
  std::string out(static_cast<std::size_t>(length), '\0');
  EXPECT_EQ(ngramkit::ngramCopyOut(&holder, &length, out.data()), 0);
  return out;
}

// Reads the number after "ngram N=" in the ARPA header; stoi stops at the line's end. An order the
// header does not list counts as 0, which is what the order-2 model needs for its trigrams.
int count(const std::string& arpa, int n) {
  const std::string key = "ngram " + std::to_string(n) + "=";
  const std::size_t at = arpa.find(key);
  return at == std::string::npos ? 0 : std::stoi(arpa.substr(at + key.size()));
}

TEST(NgramDecoderContract, PaperModelsLoadInTheDecoderReader) {
  trellis_fixture::AcFixture model(trellis_fixture::cmu_desc());
  ASSERT_TRUE(model.ok()) << model.error;
  for (const char* paper : lm_test::kPapers) {
    SCOPED_TRACE(paper);
    // The paper's working dictionary: every word of the paper (one phone each will do).
    std::set<std::string> words;
    std::istringstream in(paper);
    for (std::string w; in >> w;) words.insert(w);
    std::string dict_text;
    for (const std::string& w : words) dict_text += w + " AH\n";
    // The stream reads straight from dict_text's own storage, so the string must stay unchanged
    // until fclose.
    std::FILE* f = fmemopen(dict_text.data(), dict_text.size(), "r");
    trellisres::LmDict dict(&model.phones);
    ASSERT_EQ(dict.LoadFromTextStream(f), 0);
    std::fclose(f);

    std::string backward_text;
    std::istringstream lines(paper);
    for (std::string line; std::getline(lines, line);) backward_text += reverse_words(line) + "\n";
    const std::string forward = train(paper, 2);
    std::string backward;
    ASSERT_EQ(pxe_utility::swap_two_word(train(backward_text, 3).c_str(), &backward), 0);

    for (const auto& [arpa, order] : {std::pair<const std::string&, int>{forward, 2}, {backward, 3}}) {
      SCOPED_TRACE(order);
      // Lines stay below the reader's 599 bytes.
      std::istringstream text(arpa);
      for (std::string line; std::getline(text, line);) ASSERT_LT(line.size(), 599u);
      trellisres::LmMode lm;
      testing::internal::CaptureStdout();
      const int rc = lm.LoadFromTextContent(arpa.c_str(), &dict);
      const std::string printed = testing::internal::GetCapturedStdout();
      ASSERT_EQ(rc, 0) << printed << arpa;
      EXPECT_EQ(lm.info().lm_type, order);
      // The reader holds three unigrams more than the header states; bigrams and trigrams must
      // match it exactly.
      EXPECT_EQ(lm.info().uni_num, count(arpa, 1) + 3);
      EXPECT_EQ(lm.info().bi_num, count(arpa, 2));
      EXPECT_EQ(lm.info().tri_num, count(arpa, 3));

      // The size is asked for first, because the caller allocates the buffer that SaveToMemory
      // fills.
      int32_t size = 0;
      ASSERT_EQ(lm.GetMemorySize(&size), 0);
      std::vector<char> blob(static_cast<std::size_t>(size));
      ASSERT_EQ(lm.SaveToMemory(blob.data(), size), 0);
      trellisres::LmMode loaded;
      // Loads without the dictionary: the blob alone has to restore the counts.
      ASSERT_EQ(loaded.LoadFromMemory(blob.data(), size), 0);
      EXPECT_EQ(loaded.info().uni_num, count(arpa, 1) + 3);
      EXPECT_EQ(loaded.info().bi_num, count(arpa, 2));
      EXPECT_EQ(loaded.info().tri_num, count(arpa, 3));
    }
  }
}

}  // namespace
