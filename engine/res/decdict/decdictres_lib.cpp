/*
 * Binds the decoder's resource library once per process and gives the dictionary, lexicon tree and
 * language model resources their common file handling. The shared holder finds the library through
 * the path configuration, and a slot table filled by name serves the typed accessors. Saving a
 * resource stamps its head first and then writes head and blob; reading brings the whole file back
 * as one image, head included.
 */
#include "engine/res/decdict/decdictres_lib.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/module.h"
#include "engine/framework/path.h"
#include "engine/framework/srconf.h"
#include "engine/res/res_resource.h"

namespace sres {

// The order must match proc_index: bind_procs stores the address found for name i in slot i, and
// the accessors cast that slot by its enumerator.
const char* const decdictres_lib::k_proc_names[proc_count] = {
    "TrellisResInitialize", "TrellisResUninitialize", "TrellisResRead",   "TrellisResLoad",
    "TrellisResGetSize",    "TrellisResWrite",        "TrellisResAppendWord", "TrellisResFinishAppending"};

namespace {

// The engine's path configuration: the one in the module ring, else this library's own.
cfg::srconf_i* decdict_path_config() {
  if (auto* conf = static_cast<cfg::srconf_i*>(*pexa::get_srconf())) return conf;
  return &cfg::srconf::instance();
}

void decdict_put_text(SRes_head& head, std::size_t at, const char* text) {
  unsigned char* rec = head.record();
  // Clearing all 64 bytes removes a longer earlier text and supplies the terminating NUL, which
  // the copy leaves out; text may thus have at most 63 characters.
  std::memset(rec + at, 0, 64);
  std::memcpy(rec + at, text, std::strlen(text));
}

}  // namespace

decdictres_lib* decdictres_lib::instance() {
  static std::unique_ptr<decdictres_lib> lib = [] {
    const std::string path = scom::path_join(decdict_path_config()->bin_folder(), "Trellisres.dll");
    return std::make_unique<decdictres_lib>(path.c_str());
  }();
  return lib.get();
}

decdictres_lib::decdictres_lib(const char* path) : su_lib(path) {
  for (int i = 0; i < proc_count; ++i) names_[i] = k_proc_names[i];
  loaded_ = load(nullptr) == 0;
  if (!loaded_) log_error("decdictres_lib | loading \"%s\" failed.", path ? path : "");
}

int decdictres_lib::bind_procs() {
  for (int i = 0; i < proc_count; ++i) {
    procs_[i] = get_proc(k_proc_names[i]);
    if (!procs_[i]) log_warning("load proc %s failed.", k_proc_names[i]);
  }
  // A missing procedure does not make the binding fail; has() reports it later for the operation
  // that needs it.
  return 0;
}

int decdictres_lib::unload() {
  // With the slots empty, has() answers false and no accessor hands out an address from the
  // library being unloaded.
  for (void*& p : procs_) p = nullptr;
  loaded_ = false;
  return su_lib::unload();
}

void trvd_stamp_head(SRes_head& head, std::size_t name_at, std::size_t code_at, std::int64_t blob_bytes, int type,
                     const char* type_name) {
  head.set_res_type_id(type);
  head.set_res_type(type);
  if (!head.name() || !*head.name()) head.set_name(type_name);
  decdict_put_text(head, name_at, "English");
  decdict_put_text(head, code_at, "en");
  head.set_author(k_trvd_author);
  head.set_head_size(static_cast<std::uint16_t>(k_trvd_head_bytes));
  // The size counts the head too: a blob of 5000 bytes is recorded as 6024.
  head.set_data_size(static_cast<std::int32_t>(k_trvd_head_bytes + blob_bytes));
}

int trvd_write_file(const char* path, const SRes_head& head, const void* blob, std::int64_t blob_bytes) {
  std::FILE* f = path ? res_fopen(path, "wb") : nullptr;
  if (!f) return scom::ret_code(scom::ec::write_file);
  unsigned char bytes[k_trvd_head_bytes] = {};
  std::memcpy(bytes, head.record(), k_trvd_head_bytes);
  bool ok = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
  if (ok && blob_bytes > 0) ok = std::fwrite(blob, 1, static_cast<std::size_t>(blob_bytes), f) == static_cast<std::size_t>(blob_bytes);
  // fclose stands first in the condition so that the file is closed after a failed write too, and
  // a failure while flushing counts as a write error.
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : scom::ret_code(scom::ec::write_file);
}

int trvd_read_file(const char* path, std::vector<std::uint8_t>* image) {
  std::FILE* f = path && image ? res_fopen(path, "rb") : nullptr;
  if (!f) return scom::ret_code(scom::ec::read_file);
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long length = ok ? std::ftell(f) : -1;
  ok = ok && length >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    image->resize(static_cast<std::size_t>(length));
    ok = std::fread(image->data(), 1, image->size(), f) == image->size();
  }
  std::fclose(f);
  // A short read leaves no partial data behind for the caller.
  if (!ok) image->clear();
  return ok ? 0 : scom::ret_code(scom::ec::read_file);
}

int trvd_head_key(std::FILE* file, const char* key, std::string* value) {
  if (!file || !key || !value) return -1;
  std::rewind(file);
  char buf[1000];
  bool in_head = false;
  while (std::fgets(buf, sizeof buf, file)) {
    std::string line = buf;
    res_trim(line);
    if (!in_head) {
      // The section name matches in either letter case, while the key below must match exactly.
      in_head = strcasecmp(line.c_str(), "[head]") == 0;
      continue;
    }
    if (line.empty() || line[0] == '#' || line[0] == ';' || line.compare(0, 2, "//") == 0) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Later equals signs stay in the value: "a = b=c" gives key "a" and value "b=c".
    std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    res_trim(k);
    res_trim(v);
    if (k == key) {
      *value = v;
      return 0;
    }
  }
  return -1;
}

}  // namespace sres
