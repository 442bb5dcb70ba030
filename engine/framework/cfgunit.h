#pragma once
// Configuration units: the engine's configuration is one tree of units read from ".cfu" files.
// A unit has a name, key-value items, child units and links (a link makes the unit at a path
// from the root count as a child under the link's name). Item keys and child names compare
// without regard to ASCII case; link names compare exactly.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

struct cfg_icase_less {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

struct cfg_item {
  std::string key;
  int kind = 1;  // 1: a key with a value
  bool has_value = true;
  std::string value;
  int order = 0;
  int file_index = 0;
};

// Longest key, section path and line of a unit file.
constexpr std::size_t k_cfg_key_max = 256;
constexpr std::size_t k_cfg_path_max = 255;
constexpr std::size_t k_cfg_line_max = 4095;

class cfgunit {
 public:
  virtual ~cfgunit() = default;                                                      // 0
  virtual const char* name() const = 0;                                              // 1
  virtual const char* path() const = 0;                                              // 2
  virtual int get_value(const char* key, std::string* out, const char* sub = nullptr) = 0;  // 3
  virtual int get_int(const char* key, int* out, const char* sub = nullptr) = 0;     // 4
  virtual int set_value(const char* key, const char* text, const char* sub = nullptr) = 0;  // 5
  virtual int set_int(const char* key, int value, const char* sub = nullptr) = 0;    // 6
  virtual int child_count(const char* sub = nullptr) = 0;                            // 7
  virtual cfgunit* child_at(int index, const char* sub = nullptr) = 0;               // 8
  virtual cfgunit* parent() = 0;                                                     // 9
  virtual cfgunit* find_child(const char* path) = 0;                                 // 10
  virtual int item_count(const char* sub = nullptr) = 0;                             // 11
  virtual const cfg_item* item_at(int index, const char* sub = nullptr) = 0;         // 12
  virtual int add_child(const char* name, cfgunit** out, const char* sub = nullptr) = 0;  // 13
  virtual int remove_child(const char* name, const char* sub = nullptr) = 0;         // 14
  virtual int remove_item(const char* key, const char* sub = nullptr) = 0;           // 15
  virtual void set_read_only(bool flag) = 0;                                         // 16
  virtual bool read_only() const = 0;                                                // 17
  // Merges source into the child of that name (made when missing, with the source's items), or
  // with an empty name into this unit: children merged (missing ones copied whole), then missing
  // items added. Nothing is overwritten; 0 at once when read-only or name is null; -1 for a null
  // source.
  virtual int copy_to(const char* name, cfgunit* source) = 0;                       // 18
  // Removes every item and child (links stay), then copy_to ("", source).
  virtual int clear(cfgunit* source) = 0;                                           // 19
};

class cfgunit_ini : public cfgunit {
 public:
  cfgunit_ini(const std::string& name, cfgunit_ini* parent);
  cfgunit_ini(const cfgunit_ini& other);  // copies every field, subtree included
  ~cfgunit_ini() override;

  const char* name() const override { return name_.c_str(); }
  const char* path() const override { return path_.c_str(); }
  int get_value(const char* key, std::string* out, const char* sub = nullptr) override;
  int get_int(const char* key, int* out, const char* sub = nullptr) override;
  int set_value(const char* key, const char* text, const char* sub = nullptr) override;
  int set_int(const char* key, int value, const char* sub = nullptr) override;
  int child_count(const char* sub = nullptr) override;
  cfgunit* child_at(int index, const char* sub = nullptr) override;
  cfgunit* parent() override { return parent_; }
  cfgunit* find_child(const char* path) override;
  int item_count(const char* sub = nullptr) override;
  const cfg_item* item_at(int index, const char* sub = nullptr) override;
  int add_child(const char* name, cfgunit** out, const char* sub = nullptr) override;
  int remove_child(const char* name, const char* sub = nullptr) override;
  int remove_item(const char* key, const char* sub = nullptr) override;
  void set_read_only(bool flag) override { read_only_ = flag; }
  bool read_only() const override { return read_only_; }
  int copy_to(const char* name, cfgunit* source) override;
  int clear(cfgunit* source) override;

  // Reads one unit file into the tree below root (deciphered first when decipher is set).
  // 0; -1 for an unreadable file or a malformed line; 0x80000000 for an empty file; the cipher's
  // code when deciphering fails.
  static int load(class cfgunit_ini_root* root, const char* path, int file_index, bool decipher);
  // Parses unit-file text into the tree below root as the file unit file_unit_name.
  static int parse_text(cfgunit_ini_root* root, const std::string& text, int file_index,
                        const std::string& file_unit_name, const std::string& source_name);

  int file_index() const { return file_index_; }
  void set_file_index(int i) { file_index_ = i; }
  int order() const { return order_; }
  cfgunit_ini* root();
  // Add-or-find of a child by name (a new one takes file_index, or -1 below a -1 unit).
  cfgunit_ini* add_child_unit(const std::string& name, int file_index);
  cfgunit_ini* child(const std::string& name);
  // Adds or replaces an item (a replaced one keeps its order and file index).
  void put_item(const std::string& key, const std::string& value, int file_index);
  bool add_link(const std::string& name, const std::string& target);
  const std::map<std::string, std::string>& links() const { return links_; }
  const std::map<std::string, cfg_item, cfg_icase_less>& items() const { return items_; }
  // Children in the order they were added.
  std::vector<cfgunit_ini*> children_by_order() const;
  // Writes this unit and its subtree into the streams of the files that defined them.
  void write_units(const std::vector<std::string>& file_units, std::vector<std::string>* streams) const;

 protected:
  cfgunit_ini* sub_unit(const char* sub);
  void recompute_paths();
  void merge_unit(cfgunit_ini* source);

  std::string name_;
  std::string path_;
  std::map<std::string, cfg_item, cfg_icase_less> items_;
  std::map<std::string, std::unique_ptr<cfgunit_ini>, cfg_icase_less> children_;
  std::map<std::string, std::string> links_;
  cfgunit_ini* parent_ = nullptr;
  int file_index_ = 0;
  int order_ = 0;
  bool read_only_ = false;
};

class cfgunit_ini_root : public cfgunit_ini {
 public:
  cfgunit_ini_root() : cfgunit_ini("ROOT_NODE", nullptr) {}
  void add_file(const std::string& path) { files_.push_back(path); }
  const std::vector<std::string>& files() const { return files_; }
  // Writes the tree back into the listed files as plain text; returns 0.
  int save();

 private:
  std::vector<std::string> files_;
};
