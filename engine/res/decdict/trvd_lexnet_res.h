#pragma once
// The decoder's lexicon tree ("trvd_lexnet", 23): the prefix tree of the dictionary's
// pronunciations with its silence networks and look-ahead nodes. It works on the Trellisres
// instance of a dictionary resource (set_dict_res or clone_from); saving serialises the tree the
// dictionary's text load built, loading keeps the blob, clone_from loads it into the dictionary's
// instance, and assign_to serialises the tree anew, so words appended through the dictionary
// reach the decoder record.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/res/decdict/decdictres_lib.h"
#include "engine/res/res_object.h"
#include "engine/res/trvd_res_if.h"
#include "platform/base/mutex.h"

namespace sres {

class trvd_lexnet_res : public sr_res_if<trvd_lexnet_res_i, trvd_lexnet_res_head> {
 public:
  explicit trvd_lexnet_res(decdictres_lib* lib = decdictres_lib::instance());
  ~trvd_lexnet_res() override;

  // ---- trvd_lexnet_res_i
  SRes_Resource* resource() override { return this; }
  // Null is refused with 1281 (and stored).
  int set_hmm_res(hmm_res_i* hmm) override;
  int set_dict_res(trvd_dict_res_i* dict) override;
  // source must be a trvd_lexnet_res (517 otherwise); dict is normally the dictionary copy its own
  // clone_from made just before.
  int clone_from(trvd_lexnet_res_i* source, trvd_dict_res_i* dict) override;
  int assign_to(trvd_inst* record) override;
  const char* language_name() override;
  const char* language_code() override;
  int reload_instance() override;
  int update() override;
  int add_new_words(const std::vector<std::pair<std::string, std::string>>& pairs) override;

  // ---- framework forms
  int LoadFromTextFile(const char* path, bool read_head) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;

  const std::vector<std::uint8_t>& lex_data() const;

  // A lexicon blob checked against its bytes: head offsets and counts inside it (0, else 1290).
  static int check_blob(const std::uint8_t* blob, std::int64_t size);
  // The lexicon fields of a decoder record from a lexicon blob: 0, or 517 for a null record or blob.
  static int assign_lex(trvd_inst* record, const std::uint8_t* blob);

 private:
  // The dictionary's instance copied into handle_; false (and the message logged) without one.
  bool take_instance(const char* who);
  int load_2_trvd();
  // Keeps a binary form's tree (the whole image with its head when read_head): 0, or 1290 when
  // it does not check (nothing kept).
  int take_blob(std::vector<std::uint8_t> image, bool read_head);

  decdictres_lib* lib_;
  ResInst* handle_ = nullptr;
  hmm_res_i* hmm_ = nullptr;
  trvd_dict_res_i* dict_ = nullptr;
  // The tree blob; a working copy shares its source's until it serialises its own tree.
  std::shared_ptr<const std::vector<std::uint8_t>> lex_ = std::make_shared<const std::vector<std::uint8_t>>();
  vek::Mutex lock_;
};

// The pieces of a pronunciation text joined by "|": each trimmed of blanks and control
// characters, empty ones dropped.
std::vector<std::string> trvd_split_prons(const std::string& text);

}  // namespace sres
