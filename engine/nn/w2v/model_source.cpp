/*
 * Turns a model head such as "hub org/name" into a local folder, and works back from a snapshot
 * folder to its repo. parse_model_source fills a model_source, and resolve_model_source checks a
 * named folder or sends a hub id to locate_hub_snapshot, which follows the cache's refs to a
 * snapshot. Nothing here downloads: a model not in the cache gives a message with the fetch
 * command. Names are checked before they are joined into paths.
 */
#include "engine/nn/w2v/model_source.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>

#include "engine/nn/w2v/hub_file_check.h"

namespace w2v {

namespace {

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);  // follows links
}

// Only small hex digits pass, so a commit written in capitals is taken for a branch or tag name.
bool is_commit(const std::string& s) {
  if (s.size() != 40) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A hub name part: letters, digits, '-', '_', '.', not "." or ".." and not starting with '.'.
bool plain_name(const std::string& s) {
  // A leading '-' is refused as well, and the last test refuses ".." anywhere: "a.b" passes,
  // "a..b" does not.
  if (s.empty() || s.size() > 96 || s[0] == '.' || s[0] == '-') return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          c == '.'))
      return false;
  return s.find("..") == std::string::npos;
}

// A revision: a branch or tag name (path parts of plain names, as refs/<revision> holds them)
// or a commit.
bool plain_revision(const std::string& s) {
  if (s.empty() || s.size() > 200 || s.front() == '/' || s.back() == '/') return false;
  std::size_t from = 0;
  // For "refs/pr/1" (9 characters) the parts start at 0, 5 and 8, then from becomes 10 and the
  // loop ends. An empty part, as in "a//b", fails in plain_name.
  while (from <= s.size()) {
    std::size_t slash = s.find('/', from);
    if (slash == std::string::npos) slash = s.size();
    if (!plain_name(s.substr(from, slash - from))) return false;
    from = slash + 1;
  }
  return true;
}

// The standard cache folder and where it came from (for messages).
std::string hub_cache(std::string* from) {
  // A variable that is set but empty counts as unset, here and for HF_HOME.
  if (const char* c = std::getenv("HF_HUB_CACHE"); c && *c) {
    *from = "$HF_HUB_CACHE";
    return c;
  }
  if (const char* h = std::getenv("HF_HOME"); h && *h) {
    *from = "$HF_HOME/hub";
    return std::string(h) + "/hub";
  }
  const char* home = std::getenv("HOME");
  *from = "~/.cache/huggingface/hub";
  return std::string(home && *home ? home : "") + "/.cache/huggingface/hub";
}

}  // namespace

std::string default_stage_folder() {
  // A relative value is passed over, so the folder does not depend on the working directory.
  if (const char* c = std::getenv("XDG_CACHE_HOME"); c && *c == '/') return std::string(c) + "/vek/speech-model";
  if (const char* h = std::getenv("HOME"); h && *h == '/') return std::string(h) + "/.cache/vek/speech-model";
  return std::string();
}

bool parse_model_source(const std::string& head, model_source* out, std::string* error) {
  std::string local;
  // Lets the code below write a message without testing for null; the other functions with an
  // error argument do the same.
  if (!error) error = &local;
  const std::string trimmed = [&] {
    std::size_t b = head.find_first_not_of(" \t\r\n"), e = head.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : head.substr(b, e - b + 1);
  }();
  const std::vector<std::string> w = words_of(trimmed);
  if (w.empty()) {
    *error = "the model's head is empty; it names \"folder <path>\" or \"hub <org/name> [<revision>]\"";
    return false;
  }
  // Filled aside and copied to *out only on success, so a failed parse leaves the caller's value
  // as it was.
  model_source s;
  if (w[0] == "folder") {
    // The path is the rest of the line, blanks inside it kept.
    std::string path = trimmed.substr(6);
    // "folder  /a b" gives "/a b". For "folder" alone the path is already empty, and erasing up to
    // npos leaves it so.
    path.erase(0, path.find_first_not_of(" \t"));
    if (path.empty()) {
      *error = "the model's head \"folder\" names no path";
      return false;
    }
    s.where = model_source::kind::folder;
    s.folder = path;
    *out = s;
    return true;
  }
  if (w[0] == "hub") {
    if (w.size() < 2 || w.size() > 3) {
      *error = "the model's head \"" + trimmed + "\" must be \"hub <org/name> [<revision>]\"";
      return false;
    }
    const std::string& id = w[1];
    const std::size_t slash = id.find('/');
    // Exactly one '/' is allowed, with a plain name on either side.
    if (slash == std::string::npos || id.find('/', slash + 1) != std::string::npos ||
        !plain_name(id.substr(0, slash)) || !plain_name(id.substr(slash + 1))) {
      *error = "the model's hub id \"" + id + "\" is not of the form org/name";
      return false;
    }
    s.where = model_source::kind::hub;
    s.repo_id = id;
    // Without a third word the revision keeps its default, "main".
    if (w.size() == 3) {
      if (!plain_revision(w[2])) {
        *error = "the model's revision \"" + w[2] + "\" is not a branch, tag or commit name";
        return false;
      }
      s.revision = w[2];
    }
    *out = s;
    return true;
  }
  *error = "the model's head \"" + trimmed + "\" must begin with \"folder\" or \"hub\"";
  return false;
}

std::string locate_hub_snapshot(const std::string& repo_id, const std::string& revision, std::string* error) {
  std::string local;
  if (!error) error = &local;
  const std::size_t slash = repo_id.find('/');
  // Checked here too, since a caller can arrive without parse_model_source. One search for '/' is
  // enough: in "a/b/c" the rest "b/c" fails plain_name.
  if (slash == std::string::npos || !plain_name(repo_id.substr(0, slash)) || !plain_name(repo_id.substr(slash + 1)) ||
      !plain_revision(revision)) {
    *error = "the hub id \"" + repo_id + "\" or revision \"" + revision + "\" is malformed";
    return {};
  }
  std::string from;
  const std::string cache = hub_cache(&from);
  // "org/name" becomes "models--org--name", the cache's folder name for the repo.
  const std::string repo = cache + "/models--" + repo_id.substr(0, slash) + "--" + repo_id.substr(slash + 1);
  const std::string missing = repo_id + " is not in the model cache (" + from + " = " + cache + "); fetch it with: " +
                              fetch_command(repo_id);
  if (!is_folder(repo)) {
    *error = missing;
    return {};
  }
  std::string commit;
  // The ref file is tried first even for a 40-digit revision; only when it cannot be opened is the
  // revision itself taken as the commit.
  std::ifstream ref(repo + "/refs/" + revision);
  if (ref) {
    std::getline(ref, commit);
    while (!commit.empty() && (commit.back() == '\r' || commit.back() == ' ' || commit.back() == '\n'))
      commit.pop_back();
    // The ref's text becomes a path part below, so anything but a full commit, an empty file
    // included, stops here.
    if (!is_commit(commit)) {
      *error = repo + "/refs/" + revision + " does not name a commit";
      return {};
    }
  } else if (is_commit(revision)) {
    commit = revision;
  } else {
    *error = repo_id + " has no revision \"" + revision + "\" in the model cache (" + repo + "/refs/" + revision +
             " is missing); fetch it with: " + fetch_command(repo_id);
    return {};
  }
  const std::string snapshot = repo + "/snapshots/" + commit;
  // A ref can name a commit whose files are not in the cache, so the folder is tested apart from
  // the ref.
  if (!is_folder(snapshot)) {
    *error = repo_id + " revision \"" + revision + "\" (commit " + commit + ") has no snapshot folder " + snapshot +
             "; fetch it with: " + fetch_command(repo_id);
    return {};
  }
  return snapshot;
}

std::string resolve_model_source(const model_source& source, std::string* error) {
  std::string local;
  if (!error) error = &local;
  if (source.where == model_source::kind::folder) {
    if (!is_folder(source.folder)) {
      *error = "the model folder " + source.folder + " does not exist";
      return {};
    }
    return source.folder;
  }
  return locate_hub_snapshot(source.repo_id, source.revision, error);
}

std::string fetch_command(const std::string& repo_id) {
  return "python3 -c \"from huggingface_hub import snapshot_download as s; print(s('" + repo_id +
         "', allow_patterns=['*.json', 'model.safetensors', 'README.md']))\"";
}

std::string hub_blob_sha256(const std::string& path) {
  const std::string name = hub_blob_name(std::filesystem::path(path).parent_path().string(), path);
  // A 40-digit name is a git blob SHA-1, not a SHA-256 of the bytes, so it counts as no digest
  // here.
  return name.size() == 64 ? name : std::string();
}

namespace {

// The repo folder of a snapshot folder (<repo>/snapshots/<commit>, <repo> named models--...).
std::filesystem::path repo_of_snapshot(const std::string& folder) {
  std::error_code ec;
  // Links are resolved first, so a link to a snapshot folder is recognised too; parts that do not
  // exist are no error.
  std::filesystem::path real = std::filesystem::weakly_canonical(folder, ec);
  if (ec) real = folder;
  // A trailing slash leaves an empty last part; without this step both parents below would be one
  // level too low.
  if (real.filename().empty()) real = real.parent_path();
  const std::filesystem::path repo = real.parent_path().parent_path();
  // Only the path's shape is tested, not whether the folders exist; rfind from 0 is a prefix test.
  if (real.parent_path().filename() == "snapshots" && repo.filename().string().rfind("models--", 0) == 0) return repo;
  return {};
}

}  // namespace

std::string model_key(const std::string& folder) {
  const std::filesystem::path repo = repo_of_snapshot(folder);
  // Two snapshots of one repo give the same key here, as the commit is not part of it.
  if (!repo.empty()) return repo.string();
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::weakly_canonical(folder, ec);
  // When the path cannot be resolved, the key is the folder as given, so two spellings of it may
  // then differ.
  return ec ? folder : real.string();
}

std::string hub_repo_of(const std::string& folder) {
  std::string name = repo_of_snapshot(folder).filename().string();
  if (name.empty()) return {};
  // 8 is the length of "models--", which repo_of_snapshot has made sure of for a name that is not
  // empty.
  name = name.substr(8);  // org--name
  const std::size_t dashes = name.find("--");
  // Split at the first "--": "org--my--name" gives "org/my--name". Without a "--" the result is
  // empty.
  return dashes == std::string::npos ? std::string() : name.substr(0, dashes) + "/" + name.substr(dashes + 2);
}

}  // namespace w2v
