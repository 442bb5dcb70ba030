// The speech model's files checked as the hub published them: a file of the hub's cache whose
// bytes are not its blob's name (config.json with one number changed, vocab.json with two letters
// swapped, the weights with a bit flipped) refused by the load and by the start's look at the
// model, the first start after the damage included; a snapshot's weights that are no blob of the
// cache pinned to their digest when first staged, a later change refused; a user's folder whose
// weights change made again with a line the operator sees; a pass that meets values that are not
// finite numbers refused as a damaged model.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "engine/nn/w2v/hub_file_check.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/nn/xfmr/softmax.h"
#include "engine/nn/w2v/weights_stager.h"
#include "tests/engine/nn/w2v/testutil/tiny_model.h"

namespace w2v_hub_files_test {

namespace fs = std::filesystem;
using namespace w2v::testutil;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The file's text with from replaced by to (once; the test fails when from is not there).
void edit(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = read_text(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << path;
  text.replace(at, from.size(), to);
  write_text(path, text);
}

class W2vHubFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path().string() + "/w2v_hub_files_" + std::to_string(getpid());
    fs::remove_all(root_);
    stage_ = root_ + "/stage";
    weights_ = safetensors_bytes(make_tiny_weights(shape_, 7));
    snapshot_ = write_tiny_hub_snapshot(root_ + "/hub", "org/tiny", std::string(40, 'a'), shape_, weights_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Loads folder staged into stage_: null and *error when refused; *note the load's note.
  std::unique_ptr<w2v::model> load(const std::string& folder, std::string* error, std::string* note = nullptr) {
    w2v::load_options o;
    o.stage_folder = stage_;
    auto m = w2v::model::load(folder, o, error);
    if (m && note) *note = m->load_note();
    return m;
  }

  tiny_shape shape_;
  std::string root_, stage_, weights_, snapshot_;
};

TEST(GitBlobSha1, IsGitsNameOfTheBytes) {
  const struct {
    std::string bytes, sha1;
  } cases[] = {
      {"", "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391"},
      {"hello\n", "ce013625030ba8dba906f756967f9e9ca394464a"},
      {std::string("a\0b", 3), "20b5be91886d0b6f26dc98a225c0dac05fe2c86e"},
  };
  for (const auto& c : cases) EXPECT_EQ(w2v::git_blob_sha1(c.bytes), c.sha1) << c.bytes.size();
}

// A planted change in a file of the snapshot: its blob keeps its name, so the load and the look
// at the model both refuse it, before any load recorded it and after.
TEST_F(W2vHubFiles, AConfigOrVocabularyThatIsNotTheHubsIsRefused) {
  std::string error;
  ASSERT_TRUE(load(snapshot_, &error)) << error;
  EXPECT_EQ(w2v::weights_refusal(snapshot_, stage_), "");
  const struct {
    const char* file;
    std::string from, to;
  } cases[] = {
      {"config.json", "\"num_attention_heads\": 3", "\"num_attention_heads\": 6"},  // still a sound config
      {"vocab.json", "\"E\": 5, \"F\": 6", "\"F\": 5, \"E\": 6"},                    // two letters swapped
      {"preprocessor_config.json", "\"do_normalize\": true", "\"do_normalize\": false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string blob = fs::canonical(snapshot_ + "/" + c.file).string();
    const std::string published = read_text(blob);
    edit(blob, c.from, c.to);
    for (const std::string& why : {w2v::weights_refusal(snapshot_, stage_),
                                   load(snapshot_, &error) ? std::string("(loaded)") : error}) {
      EXPECT_TRUE(has(why, std::string(c.file) + " is damaged: its git blob SHA-1 is " +
                               w2v::git_blob_sha1(read_text(blob)) + ", not the " + fs::path(blob).filename().string() +
                               " the model hub published it as (" + blob + ")"))
          << why;
      EXPECT_TRUE(has(why, "fetch the model again with: python3 -c")) << why;
    }
    write_text(blob, published);
    EXPECT_TRUE(load(snapshot_, &error)) << error;
  }
  // The same change in a user's folder is the user's own config: read as it is.
  const std::string folder = root_ + "/mine";
  write_tiny_model(folder, shape_, 7);
  edit(folder + "/config.json", "\"num_attention_heads\": 3", "\"num_attention_heads\": 6");
  EXPECT_TRUE(load(folder, &error)) << error;
}

// The start's look at the model checks a weights file that changed since it was last checked, so
// the first start after a damage says so (not only the one after the load that found it).
TEST_F(W2vHubFiles, TheFirstLookAfterTheWeightsAreDamagedSaysSo) {
  std::string error;
  ASSERT_TRUE(load(snapshot_, &error)) << error;
  const std::string blob = fs::canonical(snapshot_ + "/model.safetensors").string();
  std::string bytes = weights_;
  bytes[bytes.size() - 9] ^= 0x10;
  write_text(blob, bytes);
  const std::string why = w2v::weights_refusal(snapshot_, stage_);
  EXPECT_TRUE(has(why, "model.safetensors is damaged: its SHA-256 is ")) << why;
  EXPECT_TRUE(has(why, "not the " + fs::path(blob).filename().string())) << why;
  // Never loaded before and no stage folder: the same.
  fs::remove_all(stage_);
  EXPECT_EQ(w2v::weights_refusal(snapshot_, ""), why);
  // A user's folder has no name to check: values that are not finite numbers are what it shows.
  const std::string folder = root_ + "/mine";
  tiny_weights w = make_tiny_weights(shape_, 7);
  w.begin()->second.values[3] = std::numeric_limits<float>::quiet_NaN();
  write_tiny_model(folder, shape_, 7);
  write_text(folder + "/model.safetensors", safetensors_bytes(w));
  EXPECT_TRUE(has(w2v::weights_refusal(folder, stage_), "holds a value that is not a finite number")) << folder;
}

// A snapshot whose weights are a link outside the cache's blobs (or a plain file): no hub name
// to check, so the digest when first staged stands for it; a later change is refused at the load
// and at the start's look, and a change back serves again.
TEST_F(W2vHubFiles, SnapshotWeightsOutsideTheBlobsArePinnedToTheirFirstDigest) {
  const std::string outside = root_ + "/elsewhere.safetensors";
  write_text(outside, weights_);
  const std::string link = snapshot_ + "/model.safetensors";
  fs::remove(link);
  fs::create_symlink(outside, link);
  EXPECT_EQ(w2v::hub_blob_sha256(link), "");
  std::string error, note;
  ASSERT_TRUE(load(snapshot_, &error, &note)) << error;
  EXPECT_TRUE(has(note, "is not one of the hub cache's blobs")) << note;
  EXPECT_TRUE(w2v::load_note_is_warning(note));
  ASSERT_TRUE(load(snapshot_, &error, &note)) << error;
  EXPECT_FALSE(w2v::load_note_is_warning(note)) << note;

  // 64 bytes of the data zeroed (finite values, the structure whole).
  std::string zeroed = weights_;
  zeroed.replace(zeroed.size() - 200, 64, std::string(64, '\0'));
  write_text(outside, zeroed);
  const std::string look = w2v::weights_refusal(snapshot_, stage_);
  EXPECT_TRUE(has(look, "model.safetensors changed since it was first checked")) << look;
  EXPECT_FALSE(load(snapshot_, &error));
  EXPECT_TRUE(has(error, "model.safetensors changed since it was first checked: its SHA-256 is ")) << error;
  EXPECT_TRUE(has(error, "fetch the model again with: python3 -c")) << error;
  EXPECT_FALSE(load(snapshot_, &error));
  EXPECT_TRUE(has(error, "(found when it was last checked; the file has not changed since)")) << error;
  // The link pointed at another file with those bytes: the same.
  const std::string other = root_ + "/other.safetensors";
  write_text(other, zeroed);
  fs::remove(link);
  fs::create_symlink(other, link);
  EXPECT_FALSE(load(snapshot_, &error));
  EXPECT_TRUE(has(error, "changed since it was first checked")) << error;
  // Restored: served again.
  write_text(other, weights_);
  EXPECT_TRUE(load(snapshot_, &error)) << error;
  EXPECT_EQ(w2v::weights_refusal(snapshot_, stage_), "");
}

// A user's folder may replace its weights: the copy is made again and the note is one the
// operator sees at the shipped log level.
TEST_F(W2vHubFiles, AUserFoldersNewWeightsAreStagedAgainWithAWarning) {
  const std::string folder = root_ + "/mine";
  write_tiny_model(folder, shape_, 7);
  std::string error, note;
  ASSERT_TRUE(load(folder, &error, &note)) << error;
  write_text(folder + "/model.safetensors", safetensors_bytes(make_tiny_weights(shape_, 8)));
  ASSERT_TRUE(load(folder, &error, &note)) << error;
  EXPECT_TRUE(has(note, "was refused (the source weights file changed since it was made)")) << note;
  EXPECT_TRUE(w2v::load_note_is_warning(note)) << note;
}

TEST(W2vLoadNote, WarnsOfRemadeCopiesLeftoversAndMemoryStaging) {
  const struct {
    const char* note;
    bool warning;
  } cases[] = {
      {"checked the staged copy /s/w2v-1.safetensors", false},
      {"read /m/model.safetensors; wrote the staged copy /s/w2v-1.safetensors", false},
      {"read /m/model.safetensors; wrote the staged copy /s/c; the staged copy /s/c was refused (its data is damaged)",
       true},
      {"removed from the stage folder: w2v-1.safetensors.part-77; checked the staged copy /s/c", true},
      {"read /m/model.safetensors; the weights staged in memory", true},
  };
  for (const auto& c : cases) EXPECT_EQ(w2v::load_note_is_warning(c.note), c.warning) << c.note;
}

// A NaN met by the softmax (a pass gone out of range) stays a NaN, never an undefined conversion,
// and a pass whose output is not finite numbers is refused as a damaged model.
TEST(W2vNotFinite, APassThatOverflowsIsRefusedAsADamagedModel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(xfmr::exp_nonpositive(nan)));
  EXPECT_EQ(xfmr::exp_nonpositive(-1000.0f), xfmr::exp_nonpositive(-87.0f));
  EXPECT_FLOAT_EQ(xfmr::exp_nonpositive(-87.0f), std::exp(-87.0f));
  float row[4] = {0.5f, nan, -1.0f, 2.0f};
  xfmr::softmax_rows(row, 1, 4);
  for (float v : row) EXPECT_TRUE(std::isnan(v));

  const std::string folder = fs::temp_directory_path().string() + "/w2v_overflow_" + std::to_string(getpid());
  const tiny_shape shape;
  tiny_weights w = make_tiny_weights(shape, 7);
  write_tiny_model(folder, shape, 7);
  for (auto& [name, t] : w)
    if (name.rfind("lm_head.weight", 0) == 0)
      for (float& v : t.values) v = v < 0 ? -3e38f : 3e38f;  // finite weights whose products are not
  write_text(folder + "/model.safetensors", safetensors_bytes(w));
  std::string error;
  auto m = w2v::model::load(folder, &error);
  ASSERT_TRUE(m) << error;
  std::vector<float> samples(4000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(std::sin(0.03 * i));
  w2v::letter_posteriors p;
  EXPECT_EQ(m->forward(samples.data(), samples.size(), 1, &p, &error), w2v::forward_damaged);
  EXPECT_TRUE(has(error, "is not a finite number; the model is damaged")) << error;
  EXPECT_EQ(p.frames, 0);
  fs::remove_all(folder);
}

}  // namespace w2v_hub_files_test
