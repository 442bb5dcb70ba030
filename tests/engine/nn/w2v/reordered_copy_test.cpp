// The reordered copy kept beside the staged copy where oneDNN runs the float products: written by
// the first load that reorders, read by the next instead of reordering, with the same posteriors
// bit for bit; a copy damaged, made for another machine or from other weights, of another layout,
// holding a product's layout the library no longer asks for or missing a product's weights, refused
// and made again; a network
// bound from it unharmed when the file is truncated under it; starts at once writing one between them; OpenBLAS's loads neither read nor
// write it; a copy whose staged copy is gone removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include <unistd.h>

#include "engine/nn/w2v/dnnl_api.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/reordered_copy.h"
#include "engine/nn/w2v/staged_weights.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/nn/xfmr/safetensors_file.h"
#include "tests/engine/nn/w2v/testutil/tiny_model.h"

namespace {

namespace fs = std::filesystem;
using namespace w2v::testutil;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class W2vReordered : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!w2v::dnnl_library(&why)) GTEST_SKIP() << why;
    root_ = fs::temp_directory_path().string() + "/w2v_reordered_" + std::to_string(getpid());
    fs::remove_all(root_);
    model_ = root_ + "/model";
    stage_ = root_ + "/stage";
    tiny_shape shape;
    shape.conv_bias = true;
    shape.conv_kernel = {10, 3, 2};  // after the first, a kernel read gathered and one read in place
    write_tiny_model(model_, shape, 5);
    samples_.resize(6000);
    for (std::size_t i = 0; i < samples_.size(); ++i)
      samples_[i] = static_cast<float>(std::sin(0.013 * i) + 0.4 * std::sin(0.21 * i + 0.5));
    staged_ = w2v::staged_weights_path(stage_, w2v::model_key(model_));
    copy_ = w2v::reordered_copy_path(staged_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::unique_ptr<w2v::model> load(w2v::float_products library = w2v::float_products::onednn,
                                   const std::string& stage = "use the stage folder") {
    w2v::load_options o;
    o.stage_folder = stage == "use the stage folder" ? stage_ : stage;
    o.float_library = library;
    std::string error;
    auto m = w2v::model::load(model_, o, &error);
    EXPECT_TRUE(m) << error;
    return m;
  }
  std::vector<float> posteriors(const w2v::model& m) {
    w2v::letter_posteriors p;
    std::string error;
    EXPECT_EQ(m.forward(samples_.data(), samples_.size(), 2, &p, &error), w2v::forward_ok) << error;
    return p.logprob;
  }

  std::string root_, model_, stage_, staged_, copy_;
  std::vector<float> samples_;
};

TEST_F(W2vReordered, TheFirstLoadKeepsTheReorderedWeightsTheNextReadsThemWithTheSamePosteriors) {
  auto in_memory = load(w2v::float_products::onednn, "");
  ASSERT_TRUE(in_memory);
  const std::vector<float> reference = posteriors(*in_memory);
  ASSERT_FALSE(reference.empty());

  auto first = load();
  ASSERT_TRUE(first);
  EXPECT_TRUE(has(first->load_note(), "wrote the reordered copy " + copy_)) << first->load_note();
  EXPECT_TRUE(has(first->products_note(), "convolution products reordered at load")) << first->products_note();
  EXPECT_EQ(posteriors(*first), reference);

  // The copy: no plain weights of a product but the first convolution's (its statistics read
  // them), each product's bytes and layout, the processor and library it was made for.
  xfmr::safetensors_file f;
  std::string error;
  ASSERT_TRUE(f.open(copy_, &error)) << error;
  EXPECT_EQ(f.metadata().at("vek.layout"), w2v::k_reordered_layout);
  EXPECT_EQ(f.metadata().at("reordered.for"), w2v::reordered_copy_tag(*w2v::dnnl_library(nullptr)));
  EXPECT_FALSE(f.find("wav2vec2.encoder.layers.1.feed_forward.intermediate_dense.weight"));
  EXPECT_TRUE(f.find("wav2vec2.encoder.layers.1.feed_forward.intermediate_dense.weight.reordered"));
  EXPECT_TRUE(f.find("wav2vec2.encoder.layers.1.feed_forward.intermediate_dense.weight.layout"));
  EXPECT_TRUE(f.find("wav2vec2.encoder.layers.1.feed_forward.intermediate_dense.bias"));
  EXPECT_FALSE(f.find("wav2vec2.feature_extractor.conv_layers.2.conv.weight.taps"));
  EXPECT_TRUE(f.find("wav2vec2.feature_extractor.conv_layers.0.conv.weight.taps"));
  EXPECT_TRUE(f.find("wav2vec2.feature_extractor.conv_layers.0.conv.weight.taps.reordered"));
  EXPECT_TRUE(f.find("lm_head.weight"));
  for (const auto& [name, t] : f.tensors()) EXPECT_EQ(t.begin % 64, 0u) << name;
  const std::string written = read_text(copy_);

  for (int again = 0; again < 2; ++again) {
    auto next = load();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->load_note(), "checked the reordered copy " + copy_);
    EXPECT_TRUE(has(next->products_note(), "convolution products read as reordered before")) << next->products_note();
    EXPECT_EQ(posteriors(*next), reference);
    // Its 8-bit form is quantised from the kept weights as from reordered ones.
    w2v::pass_options eight{2, true};
    w2v::letter_posteriors a, b;
    ASSERT_EQ(next->forward_with(samples_.data(), samples_.size(), eight, &a, &error), w2v::forward_ok) << error;
    ASSERT_EQ(first->forward_with(samples_.data(), samples_.size(), eight, &b, &error), w2v::forward_ok) << error;
    EXPECT_EQ(a.logprob, b.logprob);
  }
  EXPECT_EQ(read_text(copy_), written);
}

// Another layout (a layout tensor of another product's, its digest made right) or header field,
// a change to the data or a file cut short: refused with its reason, the weights reordered again
// from the staged copy with the same posteriors, the copy written again as it was.
TEST_F(W2vReordered, ACopyThatDoesNotFitIsRefusedAndMadeAgainNeverUsed) {
  auto first = load();
  ASSERT_TRUE(first);
  const std::vector<float> reference = posteriors(*first);
  const std::string good = read_text(copy_);
  auto header_changed = [&](const std::string& key) {
    std::string s = good;
    const std::size_t at = s.find("\"" + key + "\":\"");
    ASSERT_NE(at, std::string::npos) << key;
    s[at + key.size() + 4] ^= 1;
    write_text(copy_, s);
  };
  // The copy written again, its digests right, with its products changed by `change`.
  auto rewritten = [&](const std::function<void(std::vector<w2v::reordered_product>&)>& change) {
    xfmr::safetensors_file f;
    std::string error;
    ASSERT_TRUE(f.open(copy_, &error)) << error;
    std::set<std::string> dropped;
    std::vector<w2v::reordered_product> products;
    for (const auto& [name, t] : f.tensors()) {
      if (!ends_with(name, w2v::k_reordered_bytes)) continue;
      const std::string weight = name.substr(0, name.size() - std::strlen(w2v::k_reordered_bytes));
      const xfmr::safetensors_file::tensor* md = f.find(weight + w2v::k_reordered_md);
      ASSERT_TRUE(md);
      w2v::reordered_product p{weight, f.data(t), t.end - t.begin, {}};
      std::memcpy(&p.layout, f.data(*md), sizeof p.layout);
      products.push_back(p);
      dropped.insert(name);
      dropped.insert(weight + w2v::k_reordered_md);
    }
    change(products);
    ASSERT_TRUE(w2v::write_reordered_copy(copy_, f, dropped, products, f.metadata().at("reordered.for"), &error))
        << error;
  };
  const std::string q = "wav2vec2.encoder.layers.0.attention.q_proj.weight";
  const std::string ff1 = "wav2vec2.encoder.layers.0.feed_forward.intermediate_dense.weight";
  // The first layer's query product given the layout of its first feed-forward product.
  auto other_layout = [&] {
    rewritten([&](std::vector<w2v::reordered_product>& products) {
      for (w2v::reordered_product& p : products)
        if (p.name == q)
          for (const w2v::reordered_product& o : products)
            if (o.name == ff1) p.layout = o.layout;
    });
  };
  // The query product's weights in neither form.
  auto missing = [&] {
    rewritten([&](std::vector<w2v::reordered_product>& products) {
      products.erase(std::remove_if(products.begin(), products.end(),
                                    [&](const w2v::reordered_product& p) { return p.name == q; }),
                     products.end());
    });
  };
  struct fault {
    const char* name;
    std::function<void()> spoil;
    std::string says;
  };
  const fault faults[] = {
      {"truncated", [&] { write_text(copy_, good.substr(0, good.size() - 64)); }, "the file is truncated"},
      {"empty", [&] { write_text(copy_, ""); }, "0 bytes"},
      {"one bit of its data flipped",
       [&] {
         std::string s = good;
         s[s.size() - 100] ^= 0x10;
         write_text(copy_, s);
       },
       "its data is damaged"},
      {"made for another processor or library", [&] { header_changed("reordered.for"); }, "it was made for "},
      {"another layout", [&] { header_changed("vek.layout"); }, "its layout is "},
      {"made from other weights", [&] { header_changed("source.sha256"); }, "it was made from other weights"},
      {"a product's layout not the one asked for now", other_layout, "asks for another layout than the one kept"},
      {"a product's weights missing", missing, "no tensor " + std::string("wav2vec2.encoder.layers.0.attention.q_proj.weight")},
  };
  for (const fault& f : faults) {
    SCOPED_TRACE(f.name);
    f.spoil();
    auto m = load();
    ASSERT_TRUE(m);
    EXPECT_TRUE(has(m->load_note(), "the reordered copy " + copy_ + " was refused")) << m->load_note();
    EXPECT_TRUE(has(m->load_note(), f.says)) << m->load_note();
    EXPECT_TRUE(has(m->load_note(), "checked the staged copy " + staged_)) << m->load_note();
    EXPECT_TRUE(has(m->load_note(), "wrote the reordered copy " + copy_)) << m->load_note();
    EXPECT_TRUE(w2v::load_note_is_warning(m->load_note())) << m->load_note();
    EXPECT_TRUE(has(m->products_note(), "reordered at load")) << m->products_note();
    EXPECT_EQ(posteriors(*m), reference);
    EXPECT_EQ(read_text(copy_), good);
    auto next = load();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->load_note(), "checked the reordered copy " + copy_);
    EXPECT_EQ(posteriors(*next), reference);
  }
}

TEST_F(W2vReordered, ANetworkBoundFromTheCopyStaysRightWhenTheFileIsCutUnderIt) {
  ASSERT_TRUE(load());
  auto m = load();
  ASSERT_TRUE(m);
  ASSERT_EQ(m->load_note(), "checked the reordered copy " + copy_);
  const std::vector<float> reference = posteriors(*m);
  const std::string good = read_text(copy_);
  for (const std::string& now : {std::string(), good.substr(0, 4096), std::string(good.size(), '\0')}) {
    write_text(copy_, now);
    EXPECT_EQ(posteriors(*m), reference);
  }
}

// Starts at once that find no reordered copy write one between them: whichever writes first, the
// others see it there and leave it, and all give the same posteriors.
TEST_F(W2vReordered, StartsAtOnceWriteOneCopyBetweenThem) {
  ASSERT_TRUE(load(w2v::float_products::openblas));  // the staged copy made
  ASSERT_FALSE(fs::exists(copy_));
  constexpr int k_starts = 4;
  std::vector<std::unique_ptr<w2v::model>> models(k_starts);
  std::vector<std::thread> starts;
  for (int i = 0; i < k_starts; ++i) starts.emplace_back([&, i] { models[i] = load(); });
  for (std::thread& t : starts) t.join();
  int wrote = 0;
  for (const auto& m : models) {
    ASSERT_TRUE(m);
    wrote += has(m->load_note(), "wrote the reordered copy");
  }
  EXPECT_EQ(wrote, 1);
  for (const auto& m : models) EXPECT_EQ(posteriors(*m), posteriors(*models[0]));
  auto next = load();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->load_note(), "checked the reordered copy " + copy_);
}

// OpenBLAS's products read the staged copy and keep no reordered one; a reordered copy whose
// staged copy is gone is removed with it.
TEST_F(W2vReordered, OnlyOneDnnsLoadsUseItAndItGoesWithItsStagedCopy) {
  auto blas = load(w2v::float_products::openblas);
  ASSERT_TRUE(blas);
  EXPECT_FALSE(fs::exists(copy_));
  ASSERT_TRUE(load());
  ASSERT_TRUE(fs::exists(copy_));
  auto again = load(w2v::float_products::openblas);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->load_note(), "checked the staged copy " + staged_);

  fs::remove(staged_);
  auto m = load();
  ASSERT_TRUE(m);
  EXPECT_TRUE(has(m->load_note(), "removed from the stage folder:")) << m->load_note();
  EXPECT_TRUE(has(m->load_note(), fs::path(copy_).filename().string())) << m->load_note();
  EXPECT_TRUE(has(m->load_note(), "wrote the staged copy " + staged_)) << m->load_note();
  EXPECT_TRUE(has(m->load_note(), "wrote the reordered copy " + copy_)) << m->load_note();
}

}  // namespace
