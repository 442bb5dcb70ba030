#pragma once
// Where a pretrained model lies: a folder the user names, or a hub id and revision resolved
// through the hub client's standard cache.

#include <string>

namespace w2v {

struct model_source {
  enum class kind { folder, hub };
  kind where = kind::hub;
  std::string folder;             // kind::folder
  std::string repo_id;            // kind::hub, "org/name"
  std::string revision = "main";  // kind::hub: a branch or tag name, or a 40-hex commit
};

// Parses a resource head: "folder <path>" or "hub <org/name> [<revision>]". False and *error
// on anything else.
bool parse_model_source(const std::string& head, model_source* out, std::string* error);

// The snapshot folder of a hub model in the standard cache ($HF_HUB_CACHE, else $HF_HOME/hub,
// else ~/.cache/huggingface/hub): models--<org>--<name>/refs/<revision> names the commit whose
// snapshots/<commit> folder holds the files (symbolic links followed); a 40-hex revision names
// the snapshot directly. Empty and *error when it is not there.
std::string locate_hub_snapshot(const std::string& repo_id, const std::string& revision,
                                std::string* error);

// The folder a source names (a folder as given, a hub id through the cache). Empty and *error
// when it is not there.
std::string resolve_model_source(const model_source& source, std::string* error);

// The folder of the staged copies of model weights (staged_weights.h): $XDG_CACHE_HOME/vek/
// speech-model, else ~/.cache/vek/speech-model; empty when neither is known.
std::string default_stage_folder();

// The command that fetches a hub model into the standard cache, for messages to the user.
std::string fetch_command(const std::string& repo_id);

// The SHA-256 a weights file must have when it is a blob of the hub's cache (the file lies in a
// snapshot folder and is, links followed, blobs/<64 hex digits> of that snapshot's repo folder: the
// hub names each large file by its digest); empty for any other file (a link that points outside
// the repo's blobs/ included: hub_file_check.h).
std::string hub_blob_sha256(const std::string& path);

// What names a model across its revisions, for its one staged copy: the cache's folder of a hub
// model (models--<org>--<name>) when folder is one of its snapshots, else the folder itself
// (canonical paths).
std::string model_key(const std::string& folder);

// The hub id of a snapshot folder of the cache ("org/name"), empty for any other folder.
std::string hub_repo_of(const std::string& folder);

}  // namespace w2v
