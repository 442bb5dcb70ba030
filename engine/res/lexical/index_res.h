#pragma once
// A small inverted index over text lines (documents): a query answers the documents sharing the
// most words with it. Built from the text form when saved in binary form; needs a stop-word
// dictionary and the styma resource handed to it first.
//
// Binary body (every byte complemented): W (u32), W words of 26 bytes in ascending byte order,
// F (u32), the F documents NUL-terminated, W headers (word number u16, df u16, 4 spare bytes),
// then per word df slots (document u16, occurrences u16). Byte 392 of the head holds F.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/res/lexical/dict_res.h"
#include "engine/res/res_object.h"

namespace sres {

class index_res_i : public res_if {
 public:
  virtual int unsupported_query(void*, void*, void*) = 0;
  // The texts of the (at most three) best documents, each followed by "|".
  virtual bool GetOneItem(const char* query, std::string* result) = 0;
  virtual void lookup_console() = 0;
  virtual int spare() = 0;
  virtual int set_styma(SRes_Resource* styma) = 0;
  virtual int set_stopwords(dict_res_i* stopwords) = 0;
};

class index_res : public sr_res_if<index_res_i, SRes_type_head_t> {
 public:
  static constexpr std::size_t k_max_words = 8000, k_max_docs = 4000, k_word_width = 26;

  int LoadFromTextFile(const char* path, bool read_head) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;
  int unload() override;

  int unsupported_query(void*, void*, void*) override { return scom::ret_code(scom::ec::fail); }
  bool GetOneItem(const char* query, std::string* result) override;
  void lookup_console() override;
  int spare() override { return 0; }
  int set_styma(SRes_Resource* styma) override {
    styma_ = styma;
    return 0;
  }
  int set_stopwords(dict_res_i* stopwords) override {
    stopwords_ = stopwords;
    return 0;
  }

  struct slot {
    std::uint16_t doc, occurrences;
  };
  // The built or loaded index.
  const std::vector<std::string>& words() const { return words_; }
  const std::vector<std::vector<slot>>& postings() const { return postings_; }

 private:
  bool stop(const std::string& w);
  std::vector<std::string> lines_;  // documents of the text form
  std::vector<std::string> words_, docs_;
  std::vector<std::vector<slot>> postings_;
  dict_res_i* stopwords_ = nullptr;
  SRes_Resource* styma_ = nullptr;
};

}  // namespace sres
