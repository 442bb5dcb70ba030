// The refusals of a model folder that cannot serve (each naming the file and what is wrong) and
// of samples that are no numbers; one loaded model serving passes on several threads at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>

#include "engine/nn/xfmr/safetensors_file.h"
#include "tests/engine/nn/w2v/testutil/tiny_model.h"
#include "engine/nn/w2v/w2v_model.h"

namespace {

namespace fs = std::filesystem;
using namespace w2v::testutil;

// Swaps only the first occurrence. A pattern that is not found fails the test here, so a spoil
// that changed nothing cannot pass for a fault the loader missed.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE above does not stop the function, and replace at npos would throw std::out_of_range;
  // the text then goes back unchanged.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each row spoils one thing in a freshly written folder; load must return null with an error
// holding all of the row's fragments.
TEST(W2vLoad, RefusesFoldersThatCannotServeNamingTheFileAndTheFault) {
  const tiny_shape shape;  // hidden 12, vocab 9, two layers
  const std::string config = tiny_config_json(shape);
  // The shape and seed are those of the folder written for each row, so the spoilt bytes still fit
  // its config.
  const std::string weights = safetensors_bytes(make_tiny_weights(shape, 1));
  struct fault {
    const char* name;
    // Called on a complete folder, after write_tiny_model and before load.
    std::function<void(const std::string& folder)> spoil;
    // Fragments of the error rather than its whole text, so that parts such as the temporary path
    // need not be spelled out.
    std::vector<std::string> says;
  };
  const std::string st = "/model.safetensors";
  // The lambdas hold config, weights and st by reference; these locals outlive the table.
  const fault faults[] = {
      {"another architecture",
       [&](const std::string& f) { write_text(f + "/config.json", replaced(config, "Wav2Vec2ForCTC", "HubertForCTC")); },
       {"config.json: architectures names \"HubertForCTC\""}},
      {"the pre-norm encoder",
       [&](const std::string& f) {
         // The pattern must match tiny_config_json's text to the blank after the colon; replaced
         // fails the test when it does not.
         write_text(f + "/config.json", replaced(config, "\"do_stable_layer_norm\": false", "\"do_stable_layer_norm\": true"));
       },
       {"config.json: do_stable_layer_norm is true"}},
      {"layer-normalised front end",
       [&](const std::string& f) { write_text(f + "/config.json", replaced(config, "\"group\"", "\"layer\"")); },
       {"config.json: feat_extract_norm is \"layer\""}},
      {"config not JSON", [&](const std::string& f) { write_text(f + "/config.json", "{\"hidden_size\": "); },
       {"config.json: not JSON"}},
      {"heads that do not divide the width",
       [&](const std::string& f) {
         // 12 / 3 gives heads of width 4, while 12 / 5 leaves a remainder of 2.
         write_text(f + "/config.json", replaced(config, "\"num_attention_heads\": 3", "\"num_attention_heads\": 5"));
       },
       {"config.json: num_attention_heads (5) must divide hidden_size (12)"}},
      {"vocabulary shorter than the head",
       [&](const std::string& f) { write_text(f + "/vocab.json", tiny_vocab_json(8)); },
       {"vocab.json: no token has the id 8"}},
      {"another rate",
       [&](const std::string& f) {
         write_text(f + "/preprocessor_config.json", replaced(tiny_preprocessor_json(), "16000", "8000"));
       },
       {"preprocessor_config.json: sampling_rate is 8000"}},
      {"truncated weights",
       [&](const std::string& f) { write_text(f + st, weights.substr(0, weights.size() - 100)); },
       {"model.safetensors: tensor ", "the file is truncated"}},
      {"weights shorter than their header length", [&](const std::string& f) { write_text(f + st, weights.substr(0, 5)); },
       {"model.safetensors: 5 bytes, shorter than its 8-byte header length"}},
      {"weights cut inside the header",
       [&](const std::string& f) { write_text(f + st, weights.substr(0, 200)); },
       {"model.safetensors: its header length", "runs past the end of the file (200 bytes)"}},
      {"empty weights", [&](const std::string& f) { write_text(f + st, ""); },
       {"model.safetensors: 0 bytes"}},
      {"a tensor of the wrong shape",
       [&](const std::string& f) {
         // Both shapes take the same number of characters, so the header's length and the data's
         // place stay right. Both also hold 108 elements (432 bytes as F32), so the sizes agree
         // and only the comparison with the config can refuse it.
         write_text(f + st, replaced(weights, "\"lm_head.weight\":{\"dtype\":\"F32\",\"shape\":[9,12]",
                                     "\"lm_head.weight\":{\"dtype\":\"F32\",\"shape\":[12,9]"));
       },
       {"model.safetensors: tensor lm_head.weight has the shape [12, 9]; the config gives [9, 12]"}},
      {"a tensor missing",
       [&](const std::string& f) {
         // One letter changes and the length does not: the header still parses, but a lookup of
         // the expected name finds nothing.
         write_text(f + st, replaced(weights, "\"wav2vec2.encoder.layers.1.attention.q_proj.weight\"",
                                     "\"wav2vec2.encoder.layers.1.attention.q_proj.weighs\""));
       },
       {"model.safetensors: no tensor wav2vec2.encoder.layers.1.attention.q_proj.weight"}},
      {"a dtype the pass does not read",
       [&](const std::string& f) {
         // I32 also takes 4 bytes an element, so 9 elements still fit their 36 bytes and the dtype
         // alone is at fault.
         write_text(f + st, replaced(weights, "\"lm_head.bias\":{\"dtype\":\"F32\"", "\"lm_head.bias\":{\"dtype\":\"I32\""));
       },
       {"model.safetensors: tensor lm_head.bias has the dtype I32"}},
      {"a size that does not fit the shape",
       [&](const std::string& f) {
         // F64 takes 8 bytes an element: 9 elements need 72 bytes where the header's offsets give
         // 36.
         write_text(f + st, replaced(weights, "\"lm_head.bias\":{\"dtype\":\"F32\"", "\"lm_head.bias\":{\"dtype\":\"F64\""));
       },
       {"model.safetensors: tensor lm_head.bias has 36 bytes for 9 elements of F64"}},
      {"no config", [&](const std::string& f) { fs::remove(f + "/config.json"); }, {"config.json: cannot be read in "}},
      {"no vocabulary", [&](const std::string& f) { fs::remove(f + "/vocab.json"); }, {"vocab.json: cannot be read in "}},
      {"no preprocessor config", [&](const std::string& f) { fs::remove(f + "/preprocessor_config.json"); },
       {"preprocessor_config.json: cannot be read in "}},
      {"no weights", [&](const std::string& f) { fs::remove(f + st); },
       {"model.safetensors: cannot be opened (No such file or directory)"}},
      {"no folder", [&](const std::string& f) { fs::remove_all(f); }, {"config.json: cannot be read in "}},
  };
  // The process id keeps test processes running at the same time out of each other's folders.
  const std::string folder = fs::temp_directory_path().string() + "/w2v_load_" + std::to_string(getpid());
  for (const fault& f : faults) {
    SCOPED_TRACE(f.name);
    // The row before may have removed a file or the whole folder, so each row starts from nothing.
    fs::remove_all(folder);
    write_tiny_model(folder, shape, 1);
    f.spoil(folder);
    std::string error;
    EXPECT_EQ(w2v::model::load(folder, &error), nullptr);
    for (const std::string& s : f.says) EXPECT_NE(error.find(s), std::string::npos) << error;
  }
  // The unspoilt folder loads.
  fs::remove_all(folder);
  // The control: the same shape and seed load when left alone, so the refusals above come from the
  // spoils.
  write_tiny_model(folder, shape, 1);
  std::string error;
  EXPECT_NE(w2v::model::load(folder, &error), nullptr) << error;
  fs::remove_all(folder);
}

// Gives each test a newly written tiny model, loaded once in SetUp; the tests share nothing
// through it.
class W2vPass : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path().string() + "/w2v_pass_" + std::to_string(getpid());
    fs::remove_all(folder_);
    write_tiny_model(folder_, tiny_shape(), 2);
    std::string error;
    model_ = w2v::model::load(folder_, &error);
    // A fatal failure in SetUp keeps the test's body from running, so the tests use model_ without
    // checking it.
    ASSERT_TRUE(model_) << error;
  }
  // Runs before the fixture's members are destroyed: the files go while model_ still exists.
  void TearDown() override { fs::remove_all(folder_); }

  std::string folder_;
  std::unique_ptr<w2v::model> model_;
};

TEST_F(W2vPass, RefusesSamplesThatAreNoNumbersAndCallsWithoutPlaces) {
  // 800 samples are well past the 40 the default front end needs for a frame: (800 - 40) / 20 + 1
  // = 39 frames.
  std::vector<float> x(800);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(0.01 * i));
  w2v::letter_posteriors out;
  std::string error;
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    std::vector<float> y = x;
    y[517] = bad;
    // A stale count, so that the check for 0 below shows the refused call resets the output.
    out.frames = 3;
    EXPECT_EQ(model_->forward(y.data(), y.size(), 1, &out, &error), w2v::forward_bad_samples);
    EXPECT_NE(error.find("sample 517 is not a finite number"), std::string::npos) << error;
    EXPECT_EQ(out.frames, 0);
  }
  // A null pointer with a count of 10 is a bad call, told apart from bad samples by its own code.
  EXPECT_EQ(model_->forward(nullptr, 10, 1, &out, &error), w2v::forward_bad_call);
  EXPECT_EQ(model_->forward(x.data(), x.size(), 1, nullptr, &error), w2v::forward_bad_call);
  // Silence (no variance) is a valid input: the normalisation's epsilon keeps it finite.
  std::vector<float> silence(800, 0.0f);
  ASSERT_EQ(model_->forward(silence.data(), silence.size(), 1, &out, nullptr), w2v::forward_ok);
  for (float v : out.logprob) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(W2vPass, OneModelServesPassesOnSeveralThreadsAtOnce) {
  std::vector<float> x(4000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(0.013 * i) + 0.2 * std::sin(0.31 * i));
  w2v::letter_posteriors alone;
  // The values to compare with, made before any other thread uses the model.
  ASSERT_EQ(model_->forward(x.data(), x.size(), 2, &alone, nullptr), w2v::forward_ok);
  std::vector<w2v::letter_posteriors> got(4);
  std::vector<std::thread> threads;
  // i is captured by value because the loop goes on changing it. Each thread writes only its own
  // got[i], and got has its full size already, so no element moves.
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      // Callers 0 and 2 run on one thread, 1 and 3 on two, so passes of both counts overlap. Each
      // pass overwrites got[i]; the last of the five is compared.
      for (int k = 0; k < 5; ++k) model_->forward(x.data(), x.size(), 1 + i % 2, &got[i], nullptr);
    });
  for (auto& t : threads) t.join();
  for (const auto& g : got) {
    // Equal frame counts come first, since the loop below indexes alone.logprob by g's positions.
    ASSERT_EQ(g.frames, alone.frames);
    // A tolerance rather than equality, as alone ran on two threads and half of the callers on
    // one.
    for (std::size_t j = 0; j < g.logprob.size(); ++j) ASSERT_NEAR(g.logprob[j], alone.logprob[j], 1e-5);
  }
}

}  // namespace

namespace {

// The data is read into private page-aligned memory wherever it starts in the file (the hub's
// files start it at any byte), so a tensor lies on the boundaries its offset in the data has.
TEST(W2vSafetensors, DataReadIntoAlignedMemoryWhereverItStartsInTheFile) {
  const tiny_weights w = make_tiny_weights(tiny_shape(), 4);
  const std::string path = fs::temp_directory_path().string() + "/w2v_st_" + std::to_string(getpid());
  for (std::size_t align : {std::size_t{64}, std::size_t{1}, std::size_t{4}}) {
    SCOPED_TRACE(align);
    std::string bytes = safetensors_bytes(w, align);
    // Each round rewrites the same path with the data starting elsewhere; the file objects of the
    // round before are gone by then.
    write_text(path, bytes);
    xfmr::safetensors_file f;
    std::string error;
    ASSERT_TRUE(f.open(path, &error)) << error;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f.data_region()) % 4096, 0u);
    for (const auto& [name, t] : w) {
      const xfmr::safetensors_file::tensor* got = f.find(name);
      ASSERT_NE(got, nullptr) << name;
      EXPECT_EQ(got->shape, t.shape);
      // Compares the floats' bytes, 4 each, so the values must come back bit for bit.
      EXPECT_EQ(std::memcmp(f.data(*got), t.values.data(), t.values.size() * 4), 0) << name;
      // The region starts on a 4096-byte page, a multiple of 64, so an address and its offset
      // leave the same remainder: an offset of 432 gives 48 for both.
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f.data(*got)) % 64, got->begin % 64) << name;
    }
    // The header alone: the same tensors, no data read.
    xfmr::safetensors_file head;
    ASSERT_TRUE(head.open_header(path, &error)) << error;
    EXPECT_EQ(head.tensors().size(), f.tensors().size());
    EXPECT_EQ(head.data_region(), nullptr);
  }
  fs::remove(path);
}

}  // namespace
