#pragma once
// The user's note when the speech model of a source text ("hub <org/name> [<revision>]" or
// "folder <path>", the head of a "w2v_model_res" resource) cannot be used, found without reading
// its weights' data: not installed (naming the command that fetches a hub model), a config or
// weights file malformed, or weights found damaged at an earlier load and not changed since
// (recorded beside their staged copy). Empty when nothing is known against it.
// Shared by the decoding module (w2v_shared_model) and the engine interface (pxeAbout's
// "speech_model"), so the log and the host's first reply say the same.
#include <string>

#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/weights_stager.h"

namespace decinvoke {

inline std::string w2v_missing_note(const std::string& source) {
  std::string error;
  w2v::model_source where;
  if (!w2v::parse_model_source(source, &where, &error)) return "the speech model \"" + source + "\" is not installed: " + error;
  const std::string folder = w2v::resolve_model_source(where, &error);
  if (folder.empty()) return "the speech model \"" + source + "\" is not installed: " + error;
  const std::string refused = w2v::weights_refusal(folder, w2v::default_stage_folder());
  return refused.empty() ? std::string() : "the speech model \"" + source + "\" cannot be used: " + refused;
}

}  // namespace decinvoke
