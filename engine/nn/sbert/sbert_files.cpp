/*
 * Decides whether a model folder's files may be used by comparing their bytes with the digests
 * known for them, and remembers the verdict on the weights. Small files are read whole and judged
 * on every call, while check_weights first compares path and identity with a stored record and
 * hashes only when they differ. An empty reason stands for acceptance throughout, so a verdict and
 * its explanation travel as one string.
 */
#include "engine/nn/sbert/sbert_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/nn/w2v/hub_file_check.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/sha256_stream.h"
#include "engine/nn/w2v/staged_record.h"
#include "engine/nn/w2v/staged_weights.h"
#include "engine/nn/xfmr/safetensors_file.h"
#include "engine/nn/xfmr/tensor_reader.h"

namespace sbert {

namespace {

namespace fs = std::filesystem;

std::string fetch_of(const std::string& folder) {
  const std::string repo = w2v::hub_repo_of(folder);
  return repo.empty() ? std::string() : fetch_command(repo);
}

// The record of folder's weights in record_folder: "sbert-<digest of the model's key>.record".
std::string record_path(const std::string& record_folder, const std::string& folder) {
  const std::string copy = w2v::staged_weights_path(record_folder, w2v::model_key(folder));
  const std::string name = fs::path(copy).filename().string();  // w2v-<16 hex>.safetensors
  // Position 4 skips "w2v-" and the next 16 characters are the digest:
  // w2v-0123456789abcdef.safetensors gives sbert-0123456789abcdef.record.
  return (fs::path(record_folder) / ("sbert-" + name.substr(4, 16) + ".record")).string();
}

void record(const std::string& path, const w2v::staged_record& r) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::string ignored;  // a record that cannot be written only costs a check at the next start
  w2v::write_staged_record(path, r, &ignored);
}

}  // namespace

std::string fetch_command(const std::string& repo_id) {
  return "python3 -c \"from huggingface_hub import snapshot_download as s; print(s('" + repo_id +
         "', allow_patterns=['*.json', '1_Pooling/*', 'vocab.txt', 'model.safetensors', 'README.md']))\"";
}

std::string file_refusal(const std::string& folder, const std::string& name, const std::string& bytes) {
  return w2v::hub_file_refusal(folder, name, bytes, fetch_of(folder));
}

bool check_file(const std::string& folder, const std::string& name, std::string* error) {
  std::ifstream in(folder + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  // Inserting a stream buffer that yields no characters sets the failbit, so an empty file is
  // reported as unreadable too.
  if (!in || !(bytes << in.rdbuf())) {
    *error = folder + "/" + name + ": cannot be read";
    return false;
  }
  *error = file_refusal(folder, name, bytes.str());
  return error->empty();
}

bool check_weights(const std::string& folder, const std::string& record_folder, xfmr::safetensors_file* file,
                   std::string* error) {
  const std::string source = folder + "/model.safetensors";
  w2v::file_identity id;
  // Taken before the bytes are read: a file replaced during the check is recorded under its old
  // identity and does not match at the next start.
  if (!w2v::read_file_identity(source, &id, error)) return false;
  std::error_code ec;
  const std::string canonical = fs::canonical(source, ec).string();
  const std::string path = record_folder.empty() ? std::string() : record_path(record_folder, folder);
  w2v::staged_record rec;
  const bool known =
      !path.empty() && w2v::read_staged_record(path, &rec) && rec.source == canonical && rec.identity == id;
  if (known && rec.damaged) {
    *error = rec.reason + " (found when it was last checked; the file has not changed since)";
    return false;
  }
  xfmr::safetensors_file local;
  // A caller that wants only the verdict passes null, and the check then runs on a local object
  // that is dropped on return.
  xfmr::safetensors_file* into = file ? file : &local;
  // Unchanged since its check (as the speech model's staged source is trusted): read, not hashed.
  if (known) return file ? into->open(source, error) : into->open_header(source, error);
  // The SHA-256 the file must have: its blob's name, or for a hub snapshot's file that is no blob
  // of the cache the digest it had when first checked here (a later change is then refused).
  const bool hub = !w2v::hub_repo_of(folder).empty();
  const std::string origin = fs::weakly_canonical(folder, ec).string();
  std::string named = w2v::hub_blob_sha256(source);
  // Here the recorded path or identity no longer matches, so the folder alone (origin) ties the
  // earlier digest to the file.
  const bool pinned = named.empty() && hub && !path.empty() && w2v::read_staged_record(path, &rec) &&
                      rec.origin == origin && !rec.pinned.empty();
  if (pinned) named = rec.pinned;
  w2v::sha256_stream sha;
  // The digest is fed by the blocks that open hands to the callback, so hex() must wait until open
  // has returned. A failed open leaves the record as it was.
  if (!into->open(source, error, [&](const unsigned char* p, std::size_t n, bool) { sha.add(p, n); })) return false;
  const std::string hex = sha.hex();
  const std::string fetch = fetch_of(folder);
  std::string why = named.empty() || hex == named ? xfmr::not_finite_tensor(*into)
                    : pinned ? w2v::changed_pinned_file("model.safetensors", hex, named, canonical, fetch)
                             : w2v::damaged_hub_file("model.safetensors", "SHA-256", hex, named, canonical, fetch);
  // Refusals are recorded as well. The last field is the digest later contents must have: the
  // file's own after a first accepted check of an unnamed hub file, else named. When a file with
  // digest H fails against pin P, P is kept, so putting the old file back is accepted again.
  if (!path.empty())
    record(path, w2v::staged_record{canonical, id, hex, !why.empty(), why, origin,
                                    why.empty() && named.empty() && hub ? hex : named});
  if (why.empty()) return true;
  *error = why;
  return false;
}

}  // namespace sbert
