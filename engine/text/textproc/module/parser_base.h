#pragma once
// The parser context of the text-processing module (one per module object): the paper text, the
// sets and maps the element parsers share, the error record of the run, the configuration, the
// attribute pools, the resource package and the paper type.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class heap_mgr;
namespace sres {
class SRes_Pack;
}

namespace textproc {

class cfghelper_textproc;

// The first paper error of a run, hung under the item's "error_info" node by ready.
struct paper_error_info {
  int type = 0;
  int sub_type = 0;
  int index = 0;
  int extra = 0;
  std::string node_name;
  std::string error_text;
  void set(int t, int s, int i, int e) {
    type = t;
    sub_type = s;
    index = i;
    extra = e;
  }
};

struct video_time {
  int begin = 0;
  int end = 0;
  std::string word;
};

class parser_base {
 public:
  parser_base() = default;
  virtual ~parser_base();
  parser_base(const parser_base&) = delete;
  parser_base& operator=(const parser_base&) = delete;

  virtual int init() { return 0; }
  // Empties the text, sets, maps and lists, zeroes the error record (which stays) and the four
  // context values.
  virtual void reset();
  // As reset, but keeps the four context values; the error record is emptied and kept for the
  // next init (it lives as long as the module object, so a tree that still points to it never
  // points to freed memory).
  virtual void fini();
  virtual void set_config(cfghelper_textproc* config) { config_ = config; }
  virtual void set_attr_pools(heap_mgr* pools) { pools_ = pools; }
  virtual void set_res_package(sres::SRes_Pack* package) { package_ = package; }
  virtual void set_paper_type(int type) { paper_type_ = type; }
  virtual cfghelper_textproc* config() const { return config_; }
  virtual heap_mgr* attr_pools() const { return pools_; }
  virtual sres::SRes_Pack* res_package() const { return package_; }
  virtual int paper_type() const { return paper_type_; }

  // The error record: made once, emptied by every later open_error_info.
  paper_error_info* error_info() const { return error_; }
  paper_error_info* open_error_info();

  std::string paper_text;
  std::set<std::string> keyword_set, keyword_hit_set, antikeyword_set, spare_set;
  std::map<std::string, std::vector<std::string>> symbol_map, num_replace_map, replace_symbol_map;
  std::vector<video_time> video_time_list;
  std::set<std::string> node_name_set;

 private:
  void empty_shared();

  paper_error_info* error_ = nullptr;
  cfghelper_textproc* config_ = nullptr;
  heap_mgr* pools_ = nullptr;
  sres::SRes_Pack* package_ = nullptr;
  int paper_type_ = 0;
};

}  // namespace textproc
