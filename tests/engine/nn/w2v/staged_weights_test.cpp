// The staged copy of the weights and the checks that make a network trust only the weights that
// were published: the copy written at the first load and read at the next with the source's
// log-probabilities bit for bit; a copy damaged on disk (truncated, zeroed, a flipped bit, a
// block of NaN, another layout) refused and made again; a folder's source swapped for another of
// the same size with its time kept noticed; a hub blob whose contents are not its name's refused,
// recorded and refused again at once; a copy truncated while a network uses it harmless;
// leftovers of killed stagers, earlier formats and old revisions removed; no writable stage
// folder: the weights staged in memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "engine/nn/w2v/model_source.h"
#include "engine/nn/xfmr/safetensors_file.h"
#include "engine/nn/w2v/staged_record.h"
#include "engine/nn/w2v/staged_weights.h"
#include "tests/engine/nn/w2v/testutil/tiny_model.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/nn/w2v/weights_stager.h"

namespace {

namespace fs = std::filesystem;
using namespace w2v::testutil;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Where a safetensors file's data region begins.
std::size_t data_start(const std::string& bytes) {
  std::uint64_t n = 0;
  for (int i = 7; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(bytes[i]);
  return 8 + static_cast<std::size_t>(n);
}

// The file's bytes from at replaced by with, its size kept.
void overwrite(const std::string& path, std::size_t at, const std::string& with) {
  std::string bytes = read_text(path);
  bytes.replace(at, with.size(), with);
  write_text(path, bytes);
}

std::string nan_block(std::size_t floats) {
  std::string s(floats * 4, '\0');
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t i = 0; i < floats; ++i) std::memcpy(&s[4 * i], &nan, 4);
  return s;
}

// A process id that is surely not running: a child's, after it ended.
pid_t ended_pid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class W2vStaged : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path().string() + "/w2v_staged_" + std::to_string(getpid());
    fs::remove_all(root_);
    model_ = root_ + "/model";
    stage_ = root_ + "/stage";
    shape_.conv_bias = true;  // every kind of tensor the copy holds
    write_tiny_model(model_, shape_, 7);
    samples_.resize(5000);
    for (std::size_t i = 0; i < samples_.size(); ++i)
      samples_[i] = static_cast<float>(std::sin(0.011 * i) + 0.3 * std::sin(0.27 * i + 1.0));
  }
  void TearDown() override {
    chmod(stage_.c_str(), 0755);
    fs::remove_all(root_);
  }

  // Loads the folder with the stage folder: the posteriors of the samples and the load's note;
  // empty with *error when it is refused.
  std::vector<float> run(std::string* note, const std::string& stage, const std::string& folder = "",
                         std::string* error = nullptr) {
    w2v::load_options o;
    o.stage_folder = stage;
    // The staged copy alone: with oneDNN's products a reordered copy is kept beside it and read
    // instead (reordered_copy_test.cpp).
    o.float_library = w2v::float_products::openblas;
    std::string local;
    if (!error) error = &local;
    auto m = w2v::model::load(folder.empty() ? model_ : folder, o, error);
    if (!m) return {};
    *note = m->load_note();
    w2v::letter_posteriors p;
    EXPECT_EQ(m->forward(samples_.data(), samples_.size(), 2, &p, error), w2v::forward_ok) << *error;
    return p.logprob;
  }
  std::vector<float> from_source(const std::string& folder = "") {
    std::string note, error;
    std::vector<float> p = run(&note, "", folder, &error);
    EXPECT_FALSE(p.empty()) << error;
    EXPECT_TRUE(has(note, "the weights staged in memory")) << note;
    return p;
  }
  std::string copy_path(const std::string& folder = "") const {
    return w2v::staged_weights_path(stage_, w2v::model_key(folder.empty() ? model_ : folder));
  }
  std::vector<std::string> stage_files() const {
    std::vector<std::string> names;
    // The float products' kept choice (float_library.h) lives beside the copies and is none of them.
    for (const auto& e : fs::directory_iterator(stage_))
      if (e.path().filename() != "float-library") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  tiny_shape shape_;
  std::string root_, model_, stage_;
  std::vector<float> samples_;
};

TEST_F(W2vStaged, FirstLoadWritesTheCopyTheNextReadsItWithTheSameLogProbabilities) {
  const std::vector<float> source = from_source();
  ASSERT_FALSE(source.empty());
  std::string note;
  EXPECT_EQ(run(&note, stage_), source);
  EXPECT_TRUE(has(note, "wrote the staged copy " + copy_path())) << note;
  ASSERT_TRUE(fs::exists(copy_path()));

  // The copy: every tensor on a 64-byte boundary, the folded and tap-major forms, the source's
  // SHA-256 and its data's digest; its record beside it.
  xfmr::safetensors_file f;
  std::string error;
  ASSERT_TRUE(f.open(copy_path(), &error)) << error;
  EXPECT_EQ(f.metadata().at("vek.layout"), w2v::k_staged_layout);
  EXPECT_EQ(f.metadata().at("data.digest").size(), 32u);
  for (const auto& [name, t] : f.tensors()) EXPECT_EQ(t.begin % 64, 0u) << name;
  EXPECT_TRUE(f.find("wav2vec2.encoder.pos_conv_embed.conv.weight.folded"));
  EXPECT_TRUE(f.find("wav2vec2.feature_extractor.conv_layers.1.conv.weight.taps"));
  EXPECT_FALSE(f.find("wav2vec2.encoder.pos_conv_embed.conv.weight_v"));
  w2v::staged_record record;
  ASSERT_TRUE(w2v::read_staged_record(w2v::staged_record_path(copy_path()), &record));
  EXPECT_EQ(record.sha256, f.metadata().at("source.sha256"));
  EXPECT_EQ(record.source, fs::canonical(model_ + "/model.safetensors").string());
  EXPECT_FALSE(record.damaged);

  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(run(&note, stage_), source);
    EXPECT_EQ(note, "checked the staged copy " + copy_path());
  }
  // Nothing else is left beside it but the folder's lock.
  const std::string copy = fs::path(copy_path()).filename().string();
  EXPECT_EQ(stage_files(), (std::vector<std::string>{".lock", copy, copy + ".record"}));
}

// A load whose stop flag is raised (the engine shutting down) ends with k_load_stopped and leaves
// the stage folder as a later load expects it: no copy half made, no fault recorded.
TEST_F(W2vStaged, AStoppedLoadEndsWithoutWritingAndTheNextLoadStagesAsBefore) {
  const std::atomic<bool> stop{true};
  w2v::load_options o;
  o.stage_folder = stage_;
  o.stop = &stop;
  std::string error;
  EXPECT_EQ(w2v::model::load(model_, o, &error), nullptr);
  EXPECT_EQ(error, w2v::k_load_stopped);
  EXPECT_FALSE(fs::exists(copy_path()));
  EXPECT_FALSE(fs::exists(w2v::staged_record_path(copy_path())));

  const std::vector<float> source = from_source();
  std::string note;
  EXPECT_EQ(run(&note, stage_), source);
  EXPECT_TRUE(has(note, "wrote the staged copy " + copy_path())) << note;
  // With the copy made, a stopped load leaves it whole.
  EXPECT_EQ(w2v::model::load(model_, o, &error), nullptr);
  EXPECT_EQ(run(&note, stage_), source);
  EXPECT_EQ(note, "checked the staged copy " + copy_path());
}

TEST_F(W2vStaged, ACopyDamagedOnDiskIsRefusedAndMadeAgainFromItsSource) {
  const std::vector<float> source = from_source();
  std::string note;
  ASSERT_EQ(run(&note, stage_), source);
  const std::string good = read_text(copy_path());
  const std::size_t data = data_start(good);
  ASSERT_GT(good.size(), data + 2048);
  struct fault {
    const char* name;
    std::function<void()> spoil;
    const char* says;
  };
  const std::string layout = w2v::k_staged_layout;
  const fault faults[] = {
      {"truncated", [&] { write_text(copy_path(), good.substr(0, good.size() - 64)); }, "the file is truncated"},
      {"cut inside its header", [&] { write_text(copy_path(), good.substr(0, 100)); }, "runs past the end of the file"},
      {"empty", [&] { write_text(copy_path(), ""); }, "0 bytes"},
      {"its data zeroed", [&] { overwrite(copy_path(), data, std::string(good.size() - data, '\0')); }, "its data is damaged"},
      {"one bit flipped",
       [&] {
         std::string b(1, static_cast<char>(good[data + 1001] ^ 0x10));
         overwrite(copy_path(), data + 1001, b);
       },
       "its data is damaged"},
      {"a block of NaN", [&] { overwrite(copy_path(), data + 512, nan_block(256)); }, "its data is damaged"},
      {"an earlier layout",
       [&] {
         std::string s = good;
         s.replace(s.find(layout), layout.size(), "vek-w2v-staged 1");
         write_text(copy_path(), s);
       },
       "its layout is vek-w2v-staged 1"},
      {"a hub file under the copy's name", [&] { write_text(copy_path(), safetensors_bytes(make_tiny_weights(shape_, 7), 64)); },
       "its layout is (none)"},
      {"made from other weights",
       [&] {
         std::string s = good;
         const std::string key = "\"source.sha256\":\"";
         s[s.find(key) + key.size()] ^= 1;
         write_text(copy_path(), s);
       },
       "it was made from other weights"},
  };
  for (const fault& f : faults) {
    SCOPED_TRACE(f.name);
    f.spoil();
    EXPECT_EQ(run(&note, stage_), source);
    EXPECT_TRUE(has(note, "the staged copy " + copy_path() + " was refused")) << note;
    EXPECT_TRUE(has(note, f.says)) << note;
    EXPECT_TRUE(has(note, "wrote the staged copy")) << note;
    EXPECT_EQ(read_text(copy_path()), good);
    EXPECT_EQ(run(&note, stage_), source);
    EXPECT_EQ(note, "checked the staged copy " + copy_path());
  }
}

TEST_F(W2vStaged, ASourceSwappedForAnotherOfTheSameSizeWithItsTimeKeptIsNoticed) {
  std::string note;
  const std::vector<float> first = run(&note, stage_);
  ASSERT_FALSE(first.empty());
  const std::string weights = model_ + "/model.safetensors";
  struct stat before {};
  ASSERT_EQ(stat(weights.c_str(), &before), 0);

  // Other weights of the same size and header, written in place with the old time kept (cp -p).
  const std::string other = safetensors_bytes(make_tiny_weights(shape_, 8));
  ASSERT_EQ(other.size(), static_cast<std::size_t>(before.st_size));
  write_text(weights, other);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, weights.c_str(), times, 0), 0);
  const std::vector<float> changed = from_source();
  ASSERT_NE(changed, first);
  EXPECT_EQ(run(&note, stage_), changed);
  EXPECT_TRUE(has(note, "was refused (the source weights file changed since it was made)")) << note;
  EXPECT_EQ(run(&note, stage_), changed);
  EXPECT_EQ(note, "checked the staged copy " + copy_path());

  // Only the file changed, not its bytes (its mode): the source is read in full once and the
  // copy kept as it is.
  const auto copy_time = fs::last_write_time(copy_path());
  ASSERT_EQ(chmod(weights.c_str(), 0600), 0);
  EXPECT_EQ(run(&note, stage_), changed);
  EXPECT_TRUE(has(note, "in full (the file changed; its contents did not)")) << note;
  EXPECT_EQ(fs::last_write_time(copy_path()), copy_time);
  EXPECT_EQ(run(&note, stage_), changed);
  EXPECT_EQ(note, "checked the staged copy " + copy_path());
}

TEST_F(W2vStaged, AHubBlobWhoseContentsAreNotItsNameIsRefusedRecordedAndRefusedAtOnceAfter) {
  const std::string cache = root_ + "/hub";
  const std::string weights = safetensors_bytes(make_tiny_weights(shape_, 7));
  const std::string snapshot =
      write_tiny_hub_snapshot(cache, "org/tiny", std::string(40, 'a'), shape_, weights);
  const std::vector<float> source = from_source(snapshot);
  std::string note, error;
  ASSERT_EQ(run(&note, stage_, snapshot), source);
  ASSERT_TRUE(has(note, "wrote the staged copy")) << note;

  // One bit of the blob's data flipped, as a disk or a broken download would.
  const std::string blob = fs::canonical(snapshot + "/model.safetensors").string();
  const std::size_t at = data_start(weights) + 777;
  overwrite(blob, at, std::string(1, static_cast<char>(weights[at] ^ 0x04)));
  EXPECT_TRUE(run(&note, stage_, snapshot, &error).empty());
  EXPECT_TRUE(has(error, "model.safetensors is damaged: its SHA-256 is ")) << error;
  EXPECT_TRUE(has(error, "not the " + fs::path(blob).filename().string() + " the model hub published it as")) << error;
  EXPECT_TRUE(has(error, "fetch the model again with: python3 -c")) << error;
  EXPECT_TRUE(has(error, "'org/tiny'")) << error;
  // Recorded: the next start refuses at once, and a look without reading the data says why.
  const std::string first_error = error;
  EXPECT_TRUE(run(&note, stage_, snapshot, &error).empty());
  EXPECT_TRUE(has(error, "(found when it was last checked; the file has not changed since)")) << error;
  EXPECT_EQ(w2v::weights_refusal(snapshot, stage_), first_error);
  // Without a stage folder the damage is found the same way.
  EXPECT_TRUE(run(&note, "", snapshot, &error).empty());
  EXPECT_TRUE(has(error, "model.safetensors is damaged")) << error;

  // Fetched again (the blob's bytes as published): the copy made from them serves again.
  write_text(blob, weights);
  EXPECT_EQ(w2v::weights_refusal(snapshot, stage_), "");
  EXPECT_EQ(run(&note, stage_, snapshot), source);
  EXPECT_TRUE(has(note, "in full (the file changed; its contents did not)")) << note;

  // A blob damaged before it was ever staged is refused too.
  fs::remove_all(stage_);
  overwrite(blob, at, std::string(1, static_cast<char>(weights[at] ^ 0x04)));
  EXPECT_TRUE(run(&note, stage_, snapshot, &error).empty());
  EXPECT_TRUE(has(error, "model.safetensors is damaged")) << error;
}

TEST_F(W2vStaged, WeightsThatAreNotFiniteNumbersAreRefusedNamingTheTensor) {
  const std::string weights = model_ + "/model.safetensors";
  const std::string bytes = read_text(weights);
  overwrite(weights, data_start(bytes), nan_block(1024));  // the first tensors' first 4 KiB
  std::string note, error;
  EXPECT_TRUE(run(&note, stage_, "", &error).empty());
  EXPECT_TRUE(has(error, "holds a value that is not a finite number")) << error;
  EXPECT_TRUE(has(error, "model.safetensors: tensor wav2vec2.")) << error;
  EXPECT_TRUE(has(w2v::weights_refusal(model_, stage_), "not a finite number"));
  EXPECT_TRUE(run(&note, "", "", &error).empty());
  EXPECT_TRUE(has(error, "not a finite number")) << error;
  EXPECT_FALSE(fs::exists(copy_path()));
}

TEST_F(W2vStaged, ACopyTruncatedOrRewrittenWhileANetworkUsesItLeavesThatNetworkRight) {
  const std::vector<float> source = from_source();
  std::string note, error;
  ASSERT_EQ(run(&note, stage_), source);
  w2v::load_options o;
  o.stage_folder = stage_;
  o.float_library = w2v::float_products::openblas;  // the staged copy itself bound
  auto m = w2v::model::load(model_, o, &error);
  ASSERT_TRUE(m) << error;
  ASSERT_TRUE(has(m->load_note(), "checked the staged copy")) << m->load_note();
  const std::string good = read_text(copy_path());
  for (const std::string& now : {std::string(), good.substr(0, 4096), std::string(good.size(), '\0')}) {
    write_text(copy_path(), now);
    w2v::letter_posteriors p;
    ASSERT_EQ(m->forward(samples_.data(), samples_.size(), 2, &p, &error), w2v::forward_ok) << error;
    EXPECT_EQ(p.logprob, source);
  }
  // The next load refuses what is left and makes the copy again.
  EXPECT_EQ(run(&note, stage_), source);
  EXPECT_TRUE(has(note, "was refused")) << note;
}

TEST_F(W2vStaged, LeftoversOfKilledStagersEarlierFormatsAndGoneSourcesAreRemovedAtTheNextStart) {
  std::string note;
  const std::vector<float> source = run(&note, stage_);
  ASSERT_FALSE(source.empty());
  const std::string copy = copy_path();
  // A copy whose source is gone (a folder model deleted).
  const std::string gone = root_ + "/gone";
  write_tiny_model(gone, shape_, 9);
  ASSERT_FALSE(run(&note, stage_, gone).empty());
  const std::string gone_copy = copy_path(gone);
  ASSERT_TRUE(fs::exists(gone_copy));
  fs::remove_all(gone);
  const std::string killed = copy + ".part-" + std::to_string(ended_pid());
  const std::string running = copy + ".part-" + std::to_string(getppid());  // a stager still at work
  const std::string earlier = stage_ + "/w2v-0123456789abcdef.safetensors";  // the earlier format: no record
  write_text(killed, std::string(100, 'x'));
  write_text(running, std::string(100, 'x'));
  write_text(earlier, read_text(copy));

  EXPECT_EQ(run(&note, stage_), source);
  for (const std::string& f : {killed, earlier, gone_copy, w2v::staged_record_path(gone_copy)}) {
    EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_TRUE(has(note, fs::path(f).filename().string())) << note;
  }
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(has(note, "checked the staged copy " + copy)) << note;
}

TEST_F(W2vStaged, ANewRevisionOfAHubModelReplacesTheOldOnesCopy) {
  const std::string cache = root_ + "/hub";
  const std::string old_rev = write_tiny_hub_snapshot(cache, "org/tiny", std::string(40, 'a'), shape_,
                                                      safetensors_bytes(make_tiny_weights(shape_, 7)));
  std::string note;
  ASSERT_FALSE(run(&note, stage_, old_rev).empty());
  const std::string new_rev = write_tiny_hub_snapshot(cache, "org/tiny", std::string(40, 'b'), shape_,
                                                      safetensors_bytes(make_tiny_weights(shape_, 8)));
  EXPECT_EQ(copy_path(new_rev), copy_path(old_rev));  // one copy a model
  const std::vector<float> fresh = from_source(new_rev);
  EXPECT_EQ(run(&note, stage_, new_rev), fresh);
  EXPECT_TRUE(has(note, "was refused (it was made from another file or revision)")) << note;
  const std::string copy = fs::path(copy_path(new_rev)).filename().string();
  EXPECT_EQ(stage_files(), (std::vector<std::string>{".lock", copy, copy + ".record"}));
}

TEST_F(W2vStaged, TensorsTheNetworkDoesNotUseAreNamedInTheNote) {
  tiny_weights w = make_tiny_weights(shape_, 7);
  w["wav2vec2.masked_spec_embed"] = {{12}, std::vector<float>(12, 0.5f)};
  write_text(model_ + "/model.safetensors", safetensors_bytes(w));
  std::string note;
  ASSERT_FALSE(run(&note, stage_).empty());
  EXPECT_TRUE(has(note, "the network does not use 1 tensor of model.safetensors: wav2vec2.masked_spec_embed")) << note;
  xfmr::safetensors_file f;
  std::string error;
  ASSERT_TRUE(f.open(copy_path(), &error)) << error;
  EXPECT_FALSE(f.find("wav2vec2.masked_spec_embed"));
}

TEST_F(W2vStaged, AStageFolderThatCannotBeWrittenLeavesTheWeightsStagedInMemory) {
  const std::vector<float> source = from_source();
  fs::create_directories(stage_);
  chmod(stage_.c_str(), 0555);
  if (access(stage_.c_str(), W_OK) == 0) GTEST_SKIP() << "the folder stays writable for this user (root)";
  std::string note;
  EXPECT_EQ(run(&note, stage_), source);
  EXPECT_TRUE(has(note, "the staged weights cannot be written")) << note;
  EXPECT_TRUE(has(note, "the weights staged in memory")) << note;
  EXPECT_FALSE(fs::exists(copy_path()));
}

TEST_F(W2vStaged, AStageFolderThatIsAFileLeavesTheWeightsStagedInMemory) {
  const std::vector<float> source = from_source();
  write_text(stage_, "not a folder");
  std::string note;
  EXPECT_EQ(run(&note, stage_), source);
  EXPECT_TRUE(has(note, "the staged weights cannot be written")) << note;
  EXPECT_TRUE(has(note, "the weights staged in memory")) << note;
}

TEST_F(W2vStaged, ASourceThatDoesNotLoadIsRefusedWhateverTheCopy) {
  std::string note;
  ASSERT_FALSE(run(&note, stage_).empty());
  const std::string weights = read_text(model_ + "/model.safetensors");
  write_text(model_ + "/model.safetensors", weights.substr(0, weights.size() - 100));
  w2v::load_options o;
  o.stage_folder = stage_;
  std::string error;
  EXPECT_EQ(w2v::model::load(model_, o, &error), nullptr);
  EXPECT_TRUE(has(error, "the file is truncated")) << error;
  EXPECT_TRUE(has(w2v::weights_refusal(model_, stage_), "the file is truncated"));
}

}  // namespace
