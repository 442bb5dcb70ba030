#pragma once
// Where the engine is installed: the engine home and the configuration, log and bin folders
// below it. The home starts as the parent of the folder of the library that holds this code; init
// then takes "ORVO_HOME" and, over it, the installation key's "InstallPath", each only when it
// names an existing folder by an absolute path. Published in the module ring as "srconf".
#include <string>

namespace cfg {

class srconf_i {
 public:
  static const char* if_name() { return "srconf"; }
  virtual int init(void* reserved) = 0;                                  // 0
  virtual int fini() = 0;                                                // 1
  virtual const char* home() = 0;                                        // 2
  virtual void set_home(const char* home) = 0;                           // 3
  virtual void set_home_w(const char16_t* home) = 0;                     // 4
  virtual const char* cfg_name() = 0;                                    // 5
  virtual void set_cfg_name(const char* name) = 0;                       // 6
  virtual const char* bin_name() = 0;                                    // 7
  virtual void set_bin_name(const char* name) = 0;                       // 8
  virtual const char16_t* home_w() = 0;                                  // 9
  virtual const char16_t* cfg_folder_w() = 0;                            // 10
  virtual const char16_t* log_folder_w() = 0;                            // 11
  virtual const char16_t* bin_folder_w() = 0;                            // 12
  virtual const char* cfg_folder() = 0;                                  // 13
  virtual const char* log_folder() = 0;                                  // 14
  virtual const char* bin_folder() = 0;                                  // 15
  virtual char* log_file(const char* name, char* buf) = 0;               // 16: buf of 260 bytes
  virtual std::string log_file(const char* name) = 0;                    // 17
  virtual char* cfg_file(const char* name, char* buf) = 0;               // 18: buf of 260 bytes
  virtual std::string cfg_file(const char* name) = 0;                    // 19
  virtual void bin_file(const char* name, std::string* out) = 0;         // 20
  virtual std::string bin_file(const char* name) = 0;                    // 21
  virtual ~srconf_i() = default;                                         // 22
};

class srconf final : public srconf_i {
 public:
  srconf();
  // This library's path configuration, made (and initialised) on first use.
  static srconf& instance();

  int init(void* reserved) override;
  int fini() override;
  const char* home() override { return home_.c_str(); }
  void set_home(const char* home) override;
  void set_home_w(const char16_t* home) override;
  const char* cfg_name() override { return cfg_name_.c_str(); }
  void set_cfg_name(const char* name) override;
  const char* bin_name() override { return bin_name_.c_str(); }
  void set_bin_name(const char* name) override;
  const char16_t* home_w() override { return home_w_.c_str(); }
  const char16_t* cfg_folder_w() override { return cfg_folder_w_.c_str(); }
  const char16_t* log_folder_w() override { return log_folder_w_.c_str(); }
  const char16_t* bin_folder_w() override { return bin_folder_w_.c_str(); }
  const char* cfg_folder() override { return cfg_folder_.c_str(); }
  const char* log_folder() override { return log_folder_.c_str(); }
  const char* bin_folder() override { return bin_folder_.c_str(); }
  char* log_file(const char* name, char* buf) override;
  std::string log_file(const char* name) override;
  char* cfg_file(const char* name, char* buf) override;
  std::string cfg_file(const char* name) override;
  void bin_file(const char* name, std::string* out) override;
  std::string bin_file(const char* name) override;

  // An absolute path naming an existing folder, canonical and in the engine's '\' form ending in
  // '\'; empty for anything else.
  static std::string checked_folder(const std::string& path);

 private:
  void derive();

  std::string home_, cfg_folder_, cfg_name_ = "cfg", bin_name_ = "bin", log_folder_, bin_folder_;
  std::u16string home_w_, cfg_folder_w_, cfg_name_w_ = u"cfg", bin_name_w_ = u"bin", log_folder_w_, bin_folder_w_;
  bool initialised_ = false;
};

}  // namespace cfg
