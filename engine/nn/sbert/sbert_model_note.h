#pragma once
// The user's note when the sentence-meaning model of a source text ("hub <org/name> [<revision>]"
// or "folder <path>", the head of the "sbert_model" resource) cannot be had, found without
// reading its files: a source that does not parse, a folder that is not there, a hub model not in
// the hub's cache (naming the command that fetches it with the files the encoder reads). Empty
// when it resolves. Shared by the feature module (eftr::meaning_model, its one log line) and the
// engine interface (pxeAbout's "meaning_model"), so the log and the host's first reply say the same.
#include <string>

#include "engine/nn/w2v/model_source.h"

namespace sbert {

// The command that fetches a hub sentence model with the files the encoder reads.
inline std::string fetch_command(const std::string& repo_id) {
  return "python3 -c \"from huggingface_hub import snapshot_download as s; print(s('" + repo_id +
         "', allow_patterns=['*.json', '1_Pooling/*', 'vocab.txt', 'model.safetensors', 'README.md']))\"";
}

// The note of a source that cannot be had; *folder (may be null) gets the folder it resolves to.
inline std::string missing_note(const std::string& source, std::string* folder = nullptr) {
  std::string error;
  w2v::model_source where;
  std::string found;
  if (w2v::parse_model_source(source, &where, &error)) {
    found = w2v::resolve_model_source(where, &error);
    if (found.empty() && where.where == w2v::model_source::kind::hub)
      error = where.repo_id + " is not in the hub's cache; fetch it with: " + fetch_command(where.repo_id);
  }
  if (folder) *folder = found;
  return found.empty() ? "the sentence-meaning model \"" + source + "\" is not installed: " + error : std::string();
}

}  // namespace sbert
