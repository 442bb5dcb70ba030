// Where a model lies: the resource head's forms and the hub cache's layout (refs naming
// snapshots, linked files, the three places the cache may be and their precedence).
#include "engine/nn/w2v/model_source.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Each head is parsed on its own and compared field by field. A refused head needs only a false
// return and some error text, so the kind and empty strings in the bad rows are fillers that
// nothing compares.
TEST(W2vModelSource, ParsesFolderAndHubHeads) {
  struct row {
    const char* head;
    bool ok;
    w2v::model_source::kind where;
    const char* folder;
    const char* repo;
    // Expected to be "main" whenever the head gives no revision, for folder heads too.
    const char* revision;
  };
  using k = w2v::model_source::kind;
  // Whitespace around the path is dropped but kept inside it: "  folder   /opt/my models/w2v \n"
  // must give "/opt/my models/w2v". A hub head is split at spaces instead, so "hub org/name main
  // extra" has a word too many and is refused.
  const row rows[] = {
      {"folder /opt/models/w2v", true, k::folder, "/opt/models/w2v", "", "main"},
      {"  folder   /opt/my models/w2v \n", true, k::folder, "/opt/my models/w2v", "", "main"},
      {"hub facebook/wav2vec2-base-960h", true, k::hub, "", "facebook/wav2vec2-base-960h", "main"},
      {"hub facebook/wav2vec2-base-960h v1.0", true, k::hub, "", "facebook/wav2vec2-base-960h", "v1.0"},
      {"hub facebook/wav2vec2-base-960h 22aad52d435eb6dbaf354bdad9b0da84ce7d6156", true, k::hub, "",
       "facebook/wav2vec2-base-960h", "22aad52d435eb6dbaf354bdad9b0da84ce7d6156"},
      {"hub org/name refs/pr/1", true, k::hub, "", "org/name", "refs/pr/1"},
      // Bad heads.
      {"", false, k::hub, "", "", ""},
      {"   ", false, k::hub, "", "", ""},
      {"folder", false, k::hub, "", "", ""},
      {"hub", false, k::hub, "", "", ""},
      {"hub wav2vec2-base-960h", false, k::hub, "", "", ""},
      {"hub a/b/c", false, k::hub, "", "", ""},
      {"hub ../etc", false, k::hub, "", "", ""},
      {"hub org/..", false, k::hub, "", "", ""},
      {"hub org/name ../../x", false, k::hub, "", "", ""},
      {"hub org/name main extra", false, k::hub, "", "", ""},
      {"hub org/na$me", false, k::hub, "", "", ""},
      {"url https://example.org/model", false, k::hub, "", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.head);
    // Fresh for each row, so a field left over from the previous head cannot satisfy a comparison.
    w2v::model_source s;
    std::string error;
    ASSERT_EQ(w2v::parse_model_source(r.head, &s, &error), r.ok) << error;
    if (!r.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(s.where, r.where);
    EXPECT_EQ(s.folder, r.folder);
    EXPECT_EQ(s.repo_id, r.repo);
    EXPECT_EQ(s.revision, r.revision);
  }
}

// The environment of one case, restored afterwards.
class scoped_env {
 public:
  // A nullopt value removes the variable, while an empty string sets it to empty; the cache cases
  // depend on telling these apart.
  scoped_env(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied into a string before the change, because setenv and unsetenv may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // A variable that was absent before is removed again, not left set to an empty value.
  ~scoped_env() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

const std::string k_commit = "0123456789abcdef0123456789abcdef01234567";

// A cache as the hub client leaves it: blobs, a snapshot of links to them, refs/main.
void make_cache(const std::string& cache, const std::string& commit = k_commit) {
  // The repository id org/tiny becomes one folder name, with "--" in place of the slash.
  const std::string repo = cache + "/models--org--tiny";
  fs::create_directories(repo + "/blobs");
  fs::create_directories(repo + "/refs");
  fs::create_directories(repo + "/snapshots/" + commit);
  std::ofstream(repo + "/blobs/aaaa") << "{}";
  // A relative link target is read from the link's own folder, so two steps up from
  // snapshots/<commit> lead to the repository folder and its blobs.
  fs::create_symlink("../../blobs/aaaa", repo + "/snapshots/" + commit + "/config.json");
  std::ofstream(repo + "/refs/main") << commit;  // no newline, as the client writes it
}

// All three caches hold the same model at the same commit, so the root of the returned path alone
// shows which place answered.
TEST(W2vModelSource, FindsTheSnapshotThroughTheStandardCache) {
  const std::string root = fs::temp_directory_path().string() + "/w2v_cache_" + std::to_string(getpid());
  // Clears what an earlier run under the same process id may have left; create_symlink would throw
  // on an existing link.
  fs::remove_all(root);
  make_cache(root + "/explicit");
  make_cache(root + "/home/hub");
  make_cache(root + "/user/.cache/huggingface/hub");
  struct row {
    const char* name;
    std::optional<std::string> hub_cache, hf_home, home;
    std::string want_root;  // "" when nothing is found
  };
  // In the last row HOME leads to a cache that has the model, yet nothing may be found: a
  // non-empty HF_HUB_CACHE settles the place even when that folder does not exist.
  const row rows[] = {
      {"HF_HUB_CACHE first", root + "/explicit", root + "/home", root + "/user", root + "/explicit"},
      {"then HF_HOME/hub", std::nullopt, root + "/home", root + "/user", root + "/home/hub"},
      {"an empty HF_HUB_CACHE counts as unset", std::string(), root + "/home", root + "/user", root + "/home/hub"},
      {"then ~/.cache/huggingface/hub", std::nullopt, std::nullopt, root + "/user",
       root + "/user/.cache/huggingface/hub"},
      {"a cache without the model", root + "/nowhere", std::nullopt, root + "/user", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Destroyed at the end of every iteration, the continue included, so each row starts from the
    // process's original environment.
    scoped_env a("HF_HUB_CACHE", r.hub_cache), b("HF_HOME", r.hf_home), c("HOME", r.home);
    std::string error;
    const std::string got = w2v::locate_hub_snapshot("org/tiny", "main", &error);
    if (r.want_root.empty()) {
      EXPECT_EQ(got, "");
      EXPECT_NE(error.find("org/tiny is not in the model cache"), std::string::npos) << error;
      EXPECT_NE(error.find("snapshot_download"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(got, r.want_root + "/models--org--tiny/snapshots/" + k_commit) << error;
    // The snapshot's files are links into the blobs; they read through.
    std::ifstream config(got + "/config.json");
    std::string text;
    config >> text;
    EXPECT_EQ(text, "{}");
  }
  fs::remove_all(root);
}

TEST(W2vModelSource, RevisionsAndTheirFaults) {
  const std::string root = fs::temp_directory_path().string() + "/w2v_cache_rev_" + std::to_string(getpid());
  fs::remove_all(root);
  make_cache(root);
  const std::string repo = root + "/models--org--tiny";
  std::ofstream(repo + "/refs/broken") << "not a commit\n";
  // Well formed as a commit but without a snapshot folder. The table below expects that complaint,
  // not "does not name a commit", so the trailing newline must be tolerated.
  std::ofstream(repo + "/refs/gone") << "fedcba9876543210fedcba9876543210fedcba98\n";
  scoped_env env("HF_HUB_CACHE", root);
  std::string error;
  // A commit named directly; a source of either kind resolved.
  EXPECT_EQ(w2v::locate_hub_snapshot("org/tiny", k_commit, &error), repo + "/snapshots/" + k_commit) << error;
  w2v::model_source hub;
  // With no revision in the head, this resolves through refs/main to k_commit.
  ASSERT_TRUE(w2v::parse_model_source("hub org/tiny", &hub, &error));
  EXPECT_EQ(w2v::resolve_model_source(hub, &error), repo + "/snapshots/" + k_commit) << error;
  w2v::model_source folder;
  ASSERT_TRUE(w2v::parse_model_source("folder " + repo + "/snapshots/" + k_commit, &folder, &error));
  EXPECT_EQ(w2v::resolve_model_source(folder, &error), repo + "/snapshots/" + k_commit) << error;
  // Parsing accepts a folder that does not exist; only resolving it reports the absence.
  ASSERT_TRUE(w2v::parse_model_source("folder " + root + "/missing", &folder, &error));
  EXPECT_EQ(w2v::resolve_model_source(folder, &error), "");
  EXPECT_NE(error.find(root + "/missing does not exist"), std::string::npos) << error;

  // Each row stops at a different step: no such ref, a ref whose text is no commit, a ref to an
  // absent snapshot, an absent commit named directly, and a revision refused for its form.
  const struct {
    const char* revision;
    const char* says;
  } faults[] = {
      {"v2", "has no revision \"v2\""},
      {"broken", "does not name a commit"},
      {"gone", "has no snapshot folder"},
      {"fedcba9876543210fedcba9876543210fedcba98", "has no snapshot folder"},
      {"../../x", "is malformed"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.revision);
    // Emptied so that the previous row's message cannot pass for this one's; two rows expect the
    // same words.
    error.clear();
    EXPECT_EQ(w2v::locate_hub_snapshot("org/tiny", f.revision, &error), "");
    EXPECT_NE(error.find(f.says), std::string::npos) << error;
  }
  fs::remove_all(root);
}

}  // namespace
