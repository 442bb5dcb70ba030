#pragma once
// What the decoder's model resources ("trvd_dict" 22, "trvd_lexnet" 23, "trvd_lm" 24) share: the
// binding of the decoder resource builder "Trellisres.dll" (libTrellisres.so in the engine home's
// bin folder), bound by name once per process; the resource heads; the head-key lookup of their
// text forms.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/framework/su_lib.h"
#include "engine/res/res_head.h"
#include "engine/trellis/trellisres_api.h"

namespace sres {

inline constexpr int k_trvd_dict_type = 22;
inline constexpr int k_trvd_lexnet_type = 23;

// Head traits: the dictionary's head carries a word at 392 before its language name and code
// (524 bytes); the lexicon tree's and language model's carry the two texts from 392 (520 bytes).
// Every binary file of these types has a 1024-byte head.
struct trvd_dict_res_head {
  static constexpr std::size_t bin_size = 524;
  static constexpr std::size_t data_size_offset = head_off::data_size;
  static constexpr std::size_t name_at = 396, code_at = 460;
};
struct trvd_lexnet_res_head {
  static constexpr std::size_t bin_size = 520;
  static constexpr std::size_t data_size_offset = head_off::data_size;
  static constexpr std::size_t name_at = 392, code_at = 456;
};
using trvd_lm_res_head = trvd_lexnet_res_head;

inline constexpr std::size_t k_trvd_head_bytes = 1024;
// The author written into every head these resources save.
inline constexpr char k_trvd_author[] = "vek decdictres";

// Writes the language name "English" and code "en" at the type's offsets, the author, the data
// size (1024 + blob bytes) and the type id into a head record, and the type name as the resource
// name when the head has none (a binary file's head names and types the resource it loads into).
void trvd_stamp_head(SRes_head& head, std::size_t name_at, std::size_t code_at, std::int64_t blob_bytes, int type,
                     const char* type_name);
// Writes the 1024 head bytes (the record, zero-padded) and the blob to path: 0, or 771 when the
// file cannot be created or written.
int trvd_write_file(const char* path, const SRes_head& head, const void* blob, std::int64_t blob_bytes);
// Reads a whole binary file into image (sized once from the file's length): 0, or 770 when it
// cannot be opened or read. An empty file gives 0 and an empty image.
int trvd_read_file(const char* path, std::vector<std::uint8_t>* image);

// The process's binding of Trellisres.
class decdictres_lib final : public sp::su_lib<sp::dll_loader<sp::loader_win32>, char> {
 public:
  enum proc_index {
    res_initialize, res_uninitialize, res_read, res_load, res_get_size, res_write, res_append_word,
    res_finish_appending, proc_count
  };
  static const char* const k_proc_names[proc_count];

  // The process's holder: made on first use, Trellisres loaded from the engine configuration's bin
  // folder (a failed load is not retried). Not locked: the first call must not race another.
  static decdictres_lib* instance();

  // A holder bound to the library at path (tests give the one they built); loaded() tells whether
  // it loaded.
  explicit decdictres_lib(const char* path);
  ~decdictres_lib() override { unload(); }

  // Looks up the eight procedures; a missing one is logged at warning level ("load proc %s
  // failed.") and its slot stays empty: operations that need it answer 48.
  int bind_procs() override;
  int unload() override;

  bool loaded() const { return loaded_; }
  // True when the library is loaded and every procedure of `need` is bound.
  bool has(proc_index need) const { return loaded_ && procs_[need] != nullptr; }
  const std::string& proc_name(proc_index i) const { return names_[i]; }

  TrellisResInitializeFn Initialize() const { return reinterpret_cast<TrellisResInitializeFn>(procs_[res_initialize]); }
  TrellisResUninitializeFn Uninitialize() const {
    return reinterpret_cast<TrellisResUninitializeFn>(procs_[res_uninitialize]);
  }
  TrellisResReadFn Read() const { return reinterpret_cast<TrellisResReadFn>(procs_[res_read]); }
  TrellisResLoadFn Load() const { return reinterpret_cast<TrellisResLoadFn>(procs_[res_load]); }
  TrellisResGetSizeFn GetSize() const { return reinterpret_cast<TrellisResGetSizeFn>(procs_[res_get_size]); }
  TrellisResWriteFn Write() const { return reinterpret_cast<TrellisResWriteFn>(procs_[res_write]); }
  TrellisResAppendWordFn AppendWord() const { return reinterpret_cast<TrellisResAppendWordFn>(procs_[res_append_word]); }
  TrellisResFinishAppendingFn FinishAppending() const {
    return reinterpret_cast<TrellisResFinishAppendingFn>(procs_[res_finish_appending]);
  }

 private:
  void* procs_[proc_count] = {};
  std::string names_[proc_count];
  bool loaded_ = false;
};

// The value of key in the "[head]" section of an open text file (line after line, each trimmed,
// empty and comment lines skipped, "key = value" split at the first "="): 0 with *value set; -1
// when the file has no "[head]" line or no such key.
int trvd_head_key(std::FILE* file, const char* key, std::string* value);

}  // namespace sres
