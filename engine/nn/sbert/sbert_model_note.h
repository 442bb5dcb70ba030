#pragma once
// The user's note when the sentence-meaning model of a source text ("hub <org/name> [<revision>]"
// or "folder <path>", the head of the "sbert_model" resource) cannot be had: a source that does
// not parse, a folder that is not there, a hub model not in the hub's cache (naming the command
// that fetches it with the files the encoder reads), and (refusal_note) files refused. Empty
// when it resolves. Shared by the feature module (eftr::meaning_model, its one log line) and the
// engine interface (pxeAbout's "meaning_model"), so the log and the host's first reply say the same.
#include <string>

#include "engine/nn/sbert/sbert_config.h"
#include "engine/nn/sbert/sbert_files.h"
#include "engine/nn/w2v/model_source.h"

namespace sbert {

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

// The note of a source that cannot be had or whose files are refused (a config or vocab.txt that
// is not the hub's, weights damaged: sbert_files.h, their verdict recorded in record_folder),
// found without loading the model. Empty when nothing is known against it.
inline std::string refusal_note(const std::string& source, const std::string& record_folder) {
  std::string folder;
  const std::string missing = missing_note(source, &folder);
  if (!missing.empty()) return missing;
  std::string error;
  encoder_config config;
  if (read_encoder_config(folder, &config, &error) && check_file(folder, "vocab.txt", &error) &&
      check_weights(folder, record_folder, nullptr, &error))
    return {};
  return "the sentence-meaning model \"" + source + "\" cannot be used: " + error;
}

}  // namespace sbert
