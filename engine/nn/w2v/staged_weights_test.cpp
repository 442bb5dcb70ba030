// The staged copy of the weights: written at the first load with a stage folder, mapped in place
// at the next, giving the same log-probabilities as the source's weights bit for bit; a copy that
// is stale, truncated, malformed or of another layout refused and written again; a stage folder
// that cannot be written leaves the source serving.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/nn/w2v/safetensors_file.h"
#include "engine/nn/w2v/staged_weights.h"
#include "engine/nn/w2v/testutil/tiny_model.h"
#include "engine/nn/w2v/w2v_model.h"

namespace {

namespace fs = std::filesystem;
using namespace w2v::testutil;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Fixture that gives each test its own tiny model and stage folder. The tests compare run(), which
// goes through the stage folder, with from_source(), which never names one.
class W2vStaged : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders;
    // what an earlier run left under the same name is removed first.
    root_ = fs::temp_directory_path().string() + "/w2v_staged_" + std::to_string(getpid());
    fs::remove_all(root_);
    model_ = root_ + "/model";
    stage_ = root_ + "/stage";
    shape_.conv_bias = true;  // every kind of tensor the copy holds
    write_tiny_model(model_, shape_, 7);
    // A fixed sum of two sines, so every pass in a test gets identical input and any difference in
    // the output comes from the weights.
    samples_.resize(5000);
    for (std::size_t i = 0; i < samples_.size(); ++i)
      samples_[i] = static_cast<float>(std::sin(0.011 * i) + 0.3 * std::sin(0.27 * i + 1.0));
  }
  void TearDown() override {
    // Gives back the write permission one test takes away, since entries in a read-only folder
    // could not be removed. Where the folder was never made, chmod fails and its result is
    // ignored.
    chmod(stage_.c_str(), 0755);
    fs::remove_all(root_);
  }

  // Loads with the stage folder; the posteriors of the samples and the load's note.
  std::vector<float> run(std::string* note, const std::string& stage) {
    w2v::load_options o;
    o.stage_folder = stage;
    std::string error;
    auto m = w2v::model::load(model_, o, &error);
    // A failed load returns an empty vector, which also fails the callers' comparison with the
    // source's non-empty posteriors.
    EXPECT_TRUE(m) << error;
    if (!m) return {};
    *note = m->load_note();
    w2v::letter_posteriors p;
    EXPECT_EQ(m->forward(samples_.data(), samples_.size(), 2, &p, &error), w2v::forward_ok) << error;
    return p.logprob;
  }
  std::vector<float> from_source() {
    std::string error;
    auto m = w2v::model::load(model_, &error);
    EXPECT_TRUE(m) << error;
    w2v::letter_posteriors p;
    if (!m) return {};
    m->forward(samples_.data(), samples_.size(), 2, &p, &error);
    // A load without a stage folder must leave no note, which shows that the reference values come
    // from the source file alone.
    EXPECT_TRUE(m->load_note().empty());
    return p.logprob;
  }
  // The key is the path of the weights file, not of the model folder; it has to equal the key the
  // loader uses, or the tests would look for the copy under another name.
  std::string copy_path() const { return w2v::staged_weights_path(stage_, model_ + "/model.safetensors"); }

  tiny_shape shape_;
  std::string root_, model_, stage_;
  std::vector<float> samples_;
};

TEST_F(W2vStaged, FirstLoadWritesTheCopyTheNextMapsItInPlaceWithTheSameLogProbabilities) {
  const std::vector<float> source = from_source();
  ASSERT_FALSE(source.empty());
  std::string note;
  // Exact equality of floats is intended: staging may change the layout of the weights but not one
  // value of the result.
  EXPECT_EQ(run(&note, stage_), source);
  EXPECT_TRUE(has(note, "wrote the staged copy " + copy_path())) << note;
  ASSERT_TRUE(fs::exists(copy_path()));

  // The copy: every tensor on a 64-byte boundary, the folded and tap-major forms, the record.
  w2v::safetensors_file f;
  std::string error;
  ASSERT_TRUE(f.open(copy_path(), &error)) << error;
  EXPECT_TRUE(f.mapped_in_place());
  EXPECT_EQ(f.metadata().at("vek.layout"), w2v::k_staged_layout);
  EXPECT_EQ(f.metadata().at("source.size"), std::to_string(fs::file_size(model_ + "/model.safetensors")));
  for (const auto& [name, t] : f.tensors()) EXPECT_EQ(t.begin % 64, 0u) << name;
  EXPECT_TRUE(f.find("wav2vec2.encoder.pos_conv_embed.conv.weight.folded"));
  EXPECT_TRUE(f.find("wav2vec2.feature_extractor.conv_layers.1.conv.weight.taps"));
  // The fold replaces weight_v, so the copy must not carry the unfolded tensor as well.
  EXPECT_FALSE(f.find("wav2vec2.encoder.pos_conv_embed.conv.weight_v"));

  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(run(&note, stage_), source);
    // The whole note is compared, not a part of it, so a load that refused or rewrote the copy on
    // the way would fail here.
    EXPECT_EQ(note, "mapped the staged copy " + copy_path());
  }
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : fs::directory_iterator(stage_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(W2vStaged, ACopyThatIsStaleTruncatedOrMalformedIsRefusedAndWrittenAgain) {
  const std::vector<float> source = from_source();
  std::string note;
  ASSERT_EQ(run(&note, stage_), source);
  // The bytes of an accepted copy. Each fault below starts from them, so no fault builds on the
  // one before, and the rewritten copy is compared with them.
  const std::string good = read_text(copy_path());
  struct fault {
    const char* name;
    std::function<void()> spoil;
    const char* says;
  };
  // Each entry damages the copy in one way and names the reason the load note must give. The
  // 64-byte cut leaves the header readable but the data short, while 100 bytes end inside the
  // header itself.
  const fault faults[] = {
      {"truncated", [&] { write_text(copy_path(), good.substr(0, good.size() - 64)); }, "the file is truncated"},
      {"cut inside its header", [&] { write_text(copy_path(), good.substr(0, 100)); }, "runs past the end of the file"},
      {"empty", [&] { write_text(copy_path(), ""); }, "0 bytes"},
      {"another layout",
       [&] {
         // Three characters replace three, so the header keeps its length and every tensor its
         // place; only the layout's name is wrong.
         std::string s = good;
         s.replace(s.find(w2v::k_staged_layout), std::string(w2v::k_staged_layout).size(),
                   std::string(w2v::k_staged_layout).replace(0, 3, "old"));
         write_text(copy_path(), s);
       },
       "its layout is old-w2v-staged 1"},
      {"a hub file under the copy's name", [&] { write_text(copy_path(), safetensors_bytes(make_tiny_weights(shape_, 7), 64)); },
       "its layout is (none)"},
      {"made from a source of another size",
       [&] {
         // Overwrites the first digit of the recorded size in place, which again leaves the
         // header's length as it was.
         std::string s = good;
         const std::string key = "\"source.size\":\"";
         s[s.find(key) + key.size()] = '9';
         write_text(copy_path(), s);
       },
       "it was made from a weights file of 9"},
  };
  for (const fault& f : faults) {
    SCOPED_TRACE(f.name);
    f.spoil();
    EXPECT_EQ(run(&note, stage_), source);
    EXPECT_TRUE(has(note, "the staged copy " + copy_path() + " was refused")) << note;
    EXPECT_TRUE(has(note, f.says)) << note;
    EXPECT_TRUE(has(note, "wrote the staged copy")) << note;
    // The copy made again must match the first byte for byte, so staging the same source is
    // repeatable. The run after it shows that the new copy is then accepted.
    EXPECT_EQ(read_text(copy_path()), good);
    EXPECT_EQ(run(&note, stage_), source);
    EXPECT_TRUE(has(note, "mapped the staged copy")) << note;
  }

  // The source replaced by other weights: the copy no longer fits it and is made again from it.
  write_tiny_model(model_, shape_, 8);
  const std::vector<float> changed = from_source();
  // Guards the checks that follow: if both seeds gave the same posteriors, serving the old copy
  // would go unnoticed.
  ASSERT_NE(changed, source);
  EXPECT_EQ(run(&note, stage_), changed);
  EXPECT_TRUE(has(note, "was refused (the source weights file changed since it was made)")) << note;
  EXPECT_EQ(run(&note, stage_), changed);
  EXPECT_TRUE(has(note, "mapped the staged copy")) << note;
}

TEST_F(W2vStaged, AStageFolderThatCannotBeWrittenLeavesTheSourceServing) {
  const std::vector<float> source = from_source();
  fs::create_directories(stage_);
  chmod(stage_.c_str(), 0555);
  // Permission bits do not stop root, so the test asks for the actual access and skips where the
  // folder can still be written.
  if (access(stage_.c_str(), W_OK) == 0) GTEST_SKIP() << "the folder stays writable for this user (root)";
  std::string note;
  EXPECT_EQ(run(&note, stage_), source);
  EXPECT_TRUE(has(note, "the staged weights cannot be written")) << note;
  EXPECT_FALSE(fs::exists(copy_path()));
}

TEST_F(W2vStaged, AStageFolderThatIsAFileLeavesTheSourceServing) {
  const std::vector<float> source = from_source();
  // A regular file stands where the folder should be, so no copy can be created below it, whoever
  // runs the test.
  write_text(stage_, "not a folder");
  std::string note;
  EXPECT_EQ(run(&note, stage_), source);
  EXPECT_TRUE(has(note, "the staged weights cannot be written")) << note;
}

TEST_F(W2vStaged, ASourceThatDoesNotLoadIsRefusedWhateverTheCopy) {
  std::string note;
  ASSERT_FALSE(run(&note, stage_).empty());
  const std::string weights = read_text(model_ + "/model.safetensors");
  // By now a good copy exists. Cutting the source must still fail the load, so a copy never hides
  // a broken source.
  write_text(model_ + "/model.safetensors", weights.substr(0, weights.size() - 100));
  w2v::load_options o;
  o.stage_folder = stage_;
  std::string error;
  EXPECT_EQ(w2v::model::load(model_, o, &error), nullptr);
  EXPECT_TRUE(has(error, "the file is truncated")) << error;
}

}  // namespace
