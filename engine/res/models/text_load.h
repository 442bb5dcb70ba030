#pragma once
// The common opening of loading a model resource from its text file.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/res/models/text_util.h"
#include "engine/res/res_object.h"

namespace sres::models {

// Checks that a file name is given and, when asked, reads the resource head from the file.
// `who` names the resource type in the log. Returns 0 or the error code.
template <class Head>
int begin_text_load(const char* path, bool read_head, Head& head, const char* who) {
  if (!path || !*path) {
    log_error("%s::LoadFromTextFile The input file name is NULL or empty!", who);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (read_head) {
    const int rc = head.read_txt(path);
    if (rc != 0) {
      log_error("abc");
      return rc;
    }
  }
  return 0;
}

// As begin_text_load, then gives the lines of the file's data section. `open_fail` is the log
// text (with a %s for the file name) for a file that cannot be opened.
template <class Head>
int read_text_data(const char* path, bool read_head, Head& head, const char* who, const char* open_fail,
                   std::vector<std::string>* lines) {
  const int rc = begin_text_load(path, read_head, head, who);
  if (rc != 0) return rc;
  std::FILE* f = res_fopen(path, "r");
  if (!f) {
    log_error(open_fail, path);
    return scom::ret_code(scom::ec::read_file);
  }
  find_data_section(f);
  *lines = read_lines(f);
  std::fclose(f);
  return 0;
}

}  // namespace sres::models
