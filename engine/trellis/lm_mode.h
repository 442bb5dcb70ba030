#pragma once
// LmMode: a back-off n-gram language model of order 1 to 3 over the word ids of a dictionary.
// Reads the ARPA text from a file or from memory into its `LmInfo`, writes the language-model
// blob and loads it back.
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/trellis/trvd_types.h"

namespace trellisres {

class LmDict;
class LineSource;

class LmMode {
 public:
  LmMode();

  int32_t LoadFromTextFile(const char* path, const LmDict* dict);
  // The file reader over an open stream (a file or a memory stream).
  int32_t LoadFromTextStream(std::FILE* f, const LmDict* dict);
  int32_t LoadFromTextContent(const char* text, const LmDict* dict);
  int32_t LoadFromMemory(const void* blob, int32_t size);
  int32_t GetMemorySize(int32_t* size) const;
  // The in size is the buffer's capacity; it is not changed.
  int32_t SaveToMemory(void* buf, int32_t size) const;

  const trvd::LmInfo& info() const { return info_; }

 private:
  int32_t load_text(LineSource& src, const LmDict* dict, bool from_file);
  int32_t parse_header(LineSource& src);
  int32_t parse_unigram(LineSource& src);
  int32_t parse_bigram(LineSource& src);
  int32_t parse_trigram(LineSource& src);
  int32_t word(std::string_view name) const;
  void clear();
  void free_uni();
  void free_bi();
  void free_tri();
  void sync();  // points the record at the arrays

  trvd::LmInfo info_{};
  const LmDict* dict_ = nullptr;
  bool has_uni_ = false;
  bool has_bi_ = false;
  bool has_tri_ = false;
  std::vector<int32_t> uni_prob_, uni_bow_;
  std::vector<int32_t> bi_start_, bi_w2_, bi_prob_, bi_bow_;
  std::vector<int32_t> tri_start_, tri_w3_, tri_prob_;
};

}  // namespace trellisres
