/*
 * Loads a network resource by reading one head key, "source", and keeping its normalised text; the
 * network's own files are not opened here. LoadFromTextFile passes the value through normalise,
 * whose empty result means refusal. The binary and memory loaders log and return not_supported.
 */
#include "engine/res/models/w2v_model_res.h"

#include <cstdio>

#include "engine/res/models/dbn_res.h"
#include "engine/res/models/text_util.h"

namespace sres {

namespace {

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// Traced example: " folder  C:\nets\w2v " is trimmed and cut at the first blank into "folder" and
// "C:\nets\w2v". home_path leaves the drive name as it is, and the slashes are turned, giving
// "folder C:/nets/w2v". A lone "hub" has no blank and gives the empty string.
std::string w2v_model_res::normalise(const std::string& value) {
  const std::string text = trimmed(value);
  const auto blank = text.find_first_of(" \t");
  if (blank == std::string::npos) return std::string();
  const std::string word = text.substr(0, blank);
  const std::string rest = trimmed(text.substr(blank));
  if (rest.empty()) return std::string();
  if (word == "hub") return "hub " + rest;
  if (word == "folder") {
    // The home's path in the engine's form may use "\\"; the network's reader takes "/".
    std::string folder = rest[0] == '/' ? rest : models::home_path(rest);
    for (char& c : folder)
      if (c == '\\') c = '/';
    return "folder " + folder;
  }
  return std::string();
}

int w2v_model_res::LoadFromTextFile(const char* path, bool read_head) {
  if (!path || !*path) {
    log_error("w2v_model_res::LoadFromTextFile The input file name is NULL or empty!");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (read_head) {
    if (const int rc = head_.read_txt(path)) {
      log_error("w2v_model_res::LoadFromTextFile the head of %s cannot be read.", path);
      return rc;
    }
  }
  std::FILE* f = res_fopen(path, "r");
  if (!f) return scom::ret_code(scom::ec::read_file);
  std::string value;
  // The key is read even when read_head is false, since source_ depends on it.
  const int found = read_head_key(f, "source", &value);
  std::fclose(f);
  // A missing key and an unusable value both become an empty source, so one refusal below covers
  // them.
  const std::string source = found == 0 ? normalise(value) : std::string();
  if (source.empty()) {
    log_error("w2v_model_res::LoadFromTextFile %s: the head's \"source\" must be \"hub <org/name> [<revision>]\" or "
              "\"folder <path>\" (found \"%s\").",
              path, value.c_str());
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  // Set only after every check has passed, so a failed load keeps the earlier source.
  source_ = source;
  return 0;
}

int w2v_model_res::LoadFromBinaryFile(const char* path, bool) {
  log_error("w2v_model_res::LoadFromBinaryFile %s: the speech model's resource has no binary form.", path ? path : "");
  return scom::ret_code(scom::ec::not_supported);
}

int w2v_model_res::LoadFromMemory(const void*, std::int64_t, bool) {
  log_error("w2v_model_res::LoadFromMemory the speech model's resource has no memory form.");
  return scom::ret_code(scom::ec::not_supported);
}

}  // namespace sres
