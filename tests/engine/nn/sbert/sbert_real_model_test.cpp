// Road: the hub's sentence encoder from the user's cache (skipped with a message when it is not
// there) against the reference implementation's table (sbert_reference.txt, written by
// sbert_reference.py with sentence-transformers on PyTorch): the same WordPiece ids, and each
// vector within 1e-4 of the reference's cosine; and the meanings ordered as a reader orders them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/nn/sbert/sbert_model.h"
#include "engine/nn/w2v/model_source.h"

namespace {

struct reference_row {
  std::string text;
  std::vector<int> ids;
  std::vector<float> vector;
};

std::vector<reference_row> read_reference() {
  std::vector<reference_row> rows;
  std::ifstream in(VEK_SBERT_REFERENCE);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto a = line.find('\t'), b = line.find('\t', a + 1);
    reference_row r;
    r.text = line.substr(0, a);
    std::istringstream ids(line.substr(a + 1, b - a - 1)), vec(line.substr(b + 1));
    for (int id; ids >> id;) r.ids.push_back(id);
    for (float v; vec >> v;) r.vector.push_back(v);
    rows.push_back(std::move(r));
  }
  return rows;
}

std::unique_ptr<sbert::model> hub_model() {
  std::string error;
  const std::string folder = w2v::locate_hub_snapshot("sentence-transformers/all-MiniLM-L12-v2", "main", &error);
  if (folder.empty()) return nullptr;
  auto m = sbert::model::load(folder, &error);
  EXPECT_TRUE(m) << error;
  return m;
}

TEST(SbertRealModel, AgreesWithTheReference) {
  auto m = hub_model();
  if (!m) GTEST_SKIP() << "sentence-transformers/all-MiniLM-L12-v2 is not in the hub's cache (python3 scripts/fetch_model.py)";
  const auto rows = read_reference();
  ASSERT_GE(rows.size(), 8u);
  double worst = 1.0;
  for (const auto& r : rows) {
    EXPECT_EQ(m->tokenizer().encode(r.text, static_cast<std::size_t>(m->config().max_tokens)), r.ids) << r.text;
    std::vector<float> got;
    std::string error;
    ASSERT_TRUE(m->embed(r.text, &got, &error)) << error;
    const double c = sbert::cosine(got, r.vector);
    worst = std::min(worst, c);
    EXPECT_GE(c, 1.0 - 1e-4) << r.text;
  }
  std::printf("the least cosine with the reference: 1 - %.2g\n", 1.0 - worst);
}

TEST(SbertRealModel, MeaningsOrderedAsAReaderOrdersThem) {
  auto m = hub_model();
  if (!m) GTEST_SKIP() << "sentence-transformers/all-MiniLM-L12-v2 is not in the hub's cache";
  auto vec = [&](const char* t) {
    std::vector<float> v;
    std::string e;
    EXPECT_TRUE(m->embed(t, &v, &e));
    return v;
  };
  const auto reference = vec("Exercise keeps us healthy and makes us feel happy.");
  const auto own_words = vec("If you do sports often your body stays strong and you are in a good mood.");
  const auto other = vec("Last weekend I visited my grandparents in the countryside.");
  EXPECT_GT(sbert::cosine(reference, own_words), sbert::cosine(reference, other) + 0.2);
}

}  // namespace
