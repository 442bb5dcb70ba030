#pragma once
// The user's note when the speech model of a source text ("hub <org/name> [<revision>]" or
// "folder <path>", the head of a "w2v_model_res" resource) cannot be found, without loading
// anything: empty when its folder is there. The note names the command that fetches a hub model.
// Shared by the decoding module (w2v_shared_model) and the engine interface (pxeAbout's
// "speech_model"), so the log and the host's first reply say the same.
#include <string>

#include "engine/nn/w2v/model_source.h"

namespace decinvoke {

inline std::string w2v_missing_note(const std::string& source) {
  std::string error;
  w2v::model_source where;
  if (w2v::parse_model_source(source, &where, &error) && !w2v::resolve_model_source(where, &error).empty())
    return std::string();
  return "the speech model \"" + source + "\" is not installed: " + error;
}

}  // namespace decinvoke
