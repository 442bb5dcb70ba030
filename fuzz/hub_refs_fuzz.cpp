// The model hub cache as the engine finds a model in it: a revision named in a resource head and
// the refs file of the hub client's cache that names the revision's commit
// (models--<org>--<name>/refs/<revision>), resolved to the snapshot folder of that commit.
// Input: u8 choice (% 4: the revision "main", "v1.0", "release/2024", or the input's first line,
// which names no refs file the target writes), then the refs file's bytes (after that line).
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/nn/w2v/model_source.h"
#include "fuzz/fuzz_util.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCommit[] = "0123456789abcdef0123456789abcdef01234567";

// The cache: one model with the snapshot folder of one commit.
const std::string& Repo() {
  static const std::string repo = [] {
    const std::string cache = vekfuzz::WorkFolder() + "/hub";
    ::setenv("HF_HUB_CACHE", cache.c_str(), 1);
    const std::string r = cache + "/models--org--speech";
    fs::create_directories(r + "/snapshots/" + kCommit);
    fs::create_directories(r + "/refs/release");
    return r;
  }();
  return repo;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& repo = Repo();
  vekfuzz::Input in(data, size);
  static const char* const kRevisions[] = {"main", "v1.0", "release/2024"};
  const int choice = in.byte() % 4;
  std::string rest = in.rest();
  std::string revision;
  if (choice < 3) {
    revision = kRevisions[choice];
    fs::remove(repo + "/refs/" + revision);
    vekfuzz::WriteInput("hub/models--org--speech/refs/" + revision, rest);
  } else {
    const std::size_t line = rest.find('\n');
    revision = rest.substr(0, line);
  }
  std::string error;
  const std::string snapshot = w2v::locate_hub_snapshot("org/speech", revision, &error);
  if (snapshot.empty()) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  // What it finds is a snapshot folder of this model, named by a commit.
  const std::string prefix = repo + "/snapshots/";
  if (snapshot.compare(0, prefix.size(), prefix) != 0) __builtin_trap();
  const std::string commit = snapshot.substr(prefix.size());
  if (commit.size() != 40 || commit.find_first_not_of("0123456789abcdef") != std::string::npos) __builtin_trap();
  if (!fs::is_directory(snapshot)) __builtin_trap();
  return 0;
}
