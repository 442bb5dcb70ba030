// The sentence model's files checked as the hub published them, on a tiny encoder in the hub
// cache's layout: a config, the vocabulary (two lines swapped), the tokenizer's and pooling's
// settings, the weights (a NaN block, a flipped bit) each refused by the load and by the start's
// note, naming the file, its digest and the blob's; weights that are not finite numbers refused
// in a user's folder too; the weights' verdict recorded, so a damage found is refused at once and
// the first note after a damage says so.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "engine/nn/sbert/sbert_files.h"
#include "engine/nn/sbert/sbert_model.h"
#include "engine/nn/sbert/sbert_model_note.h"
#include "engine/nn/xfmr/safetensors_file.h"
#include "tests/engine/nn/sbert/testutil/tiny_sbert.h"
#include "tests/platform/win/testutil/scratch.h"

namespace sbert_files_test {

namespace fs = std::filesystem;
using sbert::testutil::tiny_shape;
using w2v::testutil::read_text;
using w2v::testutil::write_text;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Where a safetensors file's data region begins.
std::size_t data_start(const std::string& bytes) {
  std::uint64_t n = 0;
  for (int i = 7; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(bytes[i]);
  return 8 + static_cast<std::size_t>(n);
}

// A block of NaN over the first values of a tensor's data.
std::string with_nan_block(const std::string& weights, const std::string& tensor, std::size_t floats) {
  xfmr::safetensors_file f;
  std::string bytes = weights, error;
  const std::string path = fs::temp_directory_path().string() + "/sbert_nan_" + std::to_string(getpid());
  write_text(path, weights);
  EXPECT_TRUE(f.open(path, &error)) << error;
  fs::remove(path);
  const xfmr::safetensors_file::tensor* t = f.find(tensor);
  EXPECT_TRUE(t) << tensor;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t i = 0; t && i < floats; ++i) std::memcpy(&bytes[data_start(weights) + t->begin + 4 * i], &nan, 4);
  return bytes;
}

class SbertHubFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    sbert::testutil::write_tiny_sbert(dir_ / "made", tiny_shape{}, 3);
    snapshot_ = w2v::testutil::write_hub_snapshot_of(dir_ / "hub", "org/tiny-sbert", std::string(40, 'a'), dir_ / "made");
    records_ = dir_ / "records";
  }
  std::string blob(const std::string& name) const { return fs::canonical(snapshot_ + "/" + name).string(); }
  // The load's refusal (empty when it loads) and the note's, with the records.
  std::string load_refusal() {
    std::string error;
    return sbert::model::load(snapshot_, records_, &error) ? std::string() : error;
  }
  std::string note() {
    const std::string source = "folder " + snapshot_;
    return sbert::refusal_note(source, records_);
  }

  testutil::ScratchDir dir_{"/tmp/sbert_filesXXXXXX"};
  std::string snapshot_, records_;
};

TEST_F(SbertHubFiles, AFileThatIsNotTheHubsIsRefusedByTheLoadAndTheNote) {
  ASSERT_EQ(load_refusal(), "");
  ASSERT_EQ(note(), "");
  const std::string weights = read_text(blob("model.safetensors"));
  std::string flipped = weights;
  flipped[flipped.size() - 3] ^= 0x01;
  const struct {
    const char* file;
    std::function<std::string(std::string)> change;
    const char* kind;
  } cases[] = {
      {"config.json", [](std::string t) { return t.replace(t.find("1e-12"), 5, "1e-06"); }, "git blob SHA-1"},
      {"vocab.txt", [](std::string t) { return t.replace(t.find("cat\nsat\n"), 8, "sat\ncat\n"); }, "git blob SHA-1"},
      {"tokenizer_config.json", [](std::string t) { return t.replace(t.find("true"), 4, "false"); }, "git blob SHA-1"},
      {"1_Pooling/config.json", [](std::string t) { return t + " "; }, "git blob SHA-1"},
      {"modules.json", [](std::string t) { return t + "\n"; }, "git blob SHA-1"},
      {"sentence_bert_config.json", [](std::string t) { return t.replace(t.find("12"), 2, "10"); }, "git blob SHA-1"},
      {"model.safetensors", [&](std::string t) { return with_nan_block(t, "encoder.layer.1.attention.self.query.weight", 16); },
       "SHA-256"},
      {"model.safetensors", [&](std::string) { return flipped; }, "SHA-256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = blob(c.file), published = read_text(path);
    write_text(path, c.change(published));
    const std::string says = std::string(c.file) + " is damaged: its " + c.kind + " is ";
    const std::string named = "not the " + fs::path(path).filename().string() + " the model hub published it as (" + path + ")";
    const std::string at_note = note(), at_load = load_refusal();
    for (const std::string& why : {at_note, at_load}) {
      EXPECT_TRUE(has(why, says)) << why;
      EXPECT_TRUE(has(why, named)) << why;
      EXPECT_TRUE(has(why, "fetch the model again with: python3 -c \"from huggingface_hub import snapshot_download as "
                           "s; print(s('org/tiny-sbert', allow_patterns=['*.json', '1_Pooling/*', 'vocab.txt'")) << why;
    }
    EXPECT_TRUE(has(at_note, "the sentence-meaning model \"folder " + snapshot_ + "\" cannot be used: ")) << at_note;
    write_text(path, published);
    EXPECT_EQ(load_refusal(), "");
    EXPECT_EQ(note(), "");
  }
}

// The weights' verdict is recorded: a damage found by one start is refused at once by the next,
// and the note of the first start after a damage (the file changed since its last check) finds
// it itself.
TEST_F(SbertHubFiles, TheWeightsVerdictIsRecordedAndAChangeIsCheckedAgain) {
  ASSERT_EQ(load_refusal(), "");
  const std::string path = blob("model.safetensors"), published = read_text(path);
  write_text(path, with_nan_block(published, "encoder.layer.0.attention.self.query.weight", 8));
  const std::string first = note();
  EXPECT_TRUE(has(first, "model.safetensors is damaged: its SHA-256 is ")) << first;
  const std::string again = load_refusal();
  EXPECT_TRUE(has(again, "(found when it was last checked; the file has not changed since)")) << again;
  write_text(path, published);
  EXPECT_EQ(note(), "");
  EXPECT_EQ(load_refusal(), "");
}

// A snapshot's weights that are a link outside the cache's blobs carry no name: the digest they
// had when first checked stands for it, and a later change (64 zeroed bytes) is refused.
TEST_F(SbertHubFiles, SnapshotWeightsOutsideTheBlobsArePinnedToTheirFirstDigest) {
  const std::string outside = dir_ / "elsewhere.safetensors", link = snapshot_ + "/model.safetensors";
  const std::string published = read_text(blob("model.safetensors"));
  write_text(outside, published);
  fs::remove(link);
  fs::create_symlink(outside, link);
  ASSERT_EQ(load_refusal(), "");
  std::string zeroed = published;
  zeroed.replace(zeroed.size() - 100, 64, std::string(64, '\0'));
  write_text(outside, zeroed);
  const std::string why = note();
  EXPECT_TRUE(has(why, "model.safetensors changed since it was first checked: its SHA-256 is ")) << why;
  EXPECT_TRUE(has(load_refusal(), "(found when it was last checked; the file has not changed since)"));
  write_text(outside, published);
  EXPECT_EQ(load_refusal(), "");
}

// A user's folder carries no names to check; its weights must still be finite numbers.
TEST(SbertUserFolder, WeightsThatAreNotFiniteAreRefused) {
  testutil::ScratchDir dir("/tmp/sbert_filesXXXXXX");
  sbert::testutil::write_tiny_sbert(dir.path(), tiny_shape{}, 3, "F16");
  std::string error;
  ASSERT_TRUE(sbert::model::load(dir.path(), &error)) << error;
  std::string bytes = read_text(dir / "model.safetensors");
  xfmr::safetensors_file f;
  ASSERT_TRUE(f.open(dir / "model.safetensors", &error)) << error;
  const auto* t = f.find("encoder.layer.1.intermediate.dense.weight");
  ASSERT_TRUE(t);
  bytes[data_start(bytes) + t->begin + 2 * 5] = 0x00;
  bytes[data_start(bytes) + t->begin + 2 * 5 + 1] = 0x7c;  // +inf in half precision
  write_text(dir / "model.safetensors", bytes);
  EXPECT_FALSE(sbert::model::load(dir.path(), &error));
  EXPECT_TRUE(has(error, "model.safetensors: tensor encoder.layer.1.intermediate.dense.weight holds a value that is not "
                         "a finite number (element 5)"))
      << error;
  EXPECT_TRUE(has(sbert::refusal_note("folder " + dir.path(), ""), "not a finite number")) << dir.path();
}

}  // namespace sbert_files_test
