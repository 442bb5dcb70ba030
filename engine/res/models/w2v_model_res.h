#pragma once
// A pretrained network's resource ("w2v_model_res", type 33): the speech network's ("w2v_model")
// and the sentence-meaning model's ("sbert_model", which the feature module reads). Its text head
// names where the network lies, in the key "source":
//   source = hub facebook/wav2vec2-base-960h main    a hub id and revision (the hub's cache)
//   source = folder models/w2v                       a folder in the hub's file layout
// A relative folder is taken below the engine home. The resource holds that text only: nothing
// of the network is read when the package loads, so the engine's start stays cheap. The decoding
// module resolves the source and maps the network at its first use, once per process, and every
// evaluation shares it (engine/decode/submods/w2v_shared_model.h).
//
// A head without "source", or one whose first word is neither "hub" nor "folder", refuses the
// load with 1290 (logged). There is no binary form (3).
#include <cstdint>
#include <string>

#include "engine/res/res_object.h"

namespace sres {

class w2v_model_res_i : public res_if {
 public:
  // "hub <org/name> [<revision>]" or "folder <absolute path>".
  virtual const char* source() = 0;
};

class w2v_model_res : public sr_res_if<w2v_model_res_i, SRes_type_head_t> {
 public:
  const char* source() override { return source_.c_str(); }

  int LoadFromTextFile(const char* path, bool read_head) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;

  // The source text of a head value: trimmed, a relative folder taken below the engine home.
  // Empty when the value is neither form.
  static std::string normalise(const std::string& value);

 private:
  std::string source_;
};

}  // namespace sres
