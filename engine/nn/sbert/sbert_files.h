#pragma once
// The checks that a sentence model's files are the ones published. In the hub's cache every file
// is checked against the name of its blob (w2v/hub_file_check.h): the JSON files and vocab.txt
// by their git blob SHA-1, model.safetensors by its SHA-256; the weights' values must all be
// finite numbers wherever they come from. The weights' verdict is recorded (a few lines beside
// the speech model's staged copies, w2v/staged_record.h) with the file's identity, so a start
// whose file is unchanged neither reads it for the notice nor hashes it again, a damaged file is
// refused at once, and a file new or changed since is checked in full.
#include <string>

namespace xfmr {
class safetensors_file;
}

namespace sbert {

// The command that fetches a hub sentence model with the files the encoder reads.
std::string fetch_command(const std::string& repo_id);

// Why the bytes read from file name of folder are not the hub's (empty when they are, or the file
// is not a blob of the hub's cache).
std::string file_refusal(const std::string& folder, const std::string& name, const std::string& bytes);

// The same of a file read here (vocab.txt): false and *error when it cannot be read or is refused.
bool check_file(const std::string& folder, const std::string& name, std::string* error);

// Checks folder's model.safetensors: the verdict recorded in record_folder (may be empty: none)
// while the file is unchanged, else the file read in full (its SHA-256 against its blob's name,
// every value finite) and the verdict recorded. With file, the weights are read into it. False and
// *error when refused or unreadable.
bool check_weights(const std::string& folder, const std::string& record_folder, xfmr::safetensors_file* file,
                   std::string* error);

}  // namespace sbert
