#pragma once
// The codec checker of English paper text: cleans the GBK text of one element in place before it
// is split (full-width forms to half-width ones, unaccepted characters to blanks, blank runs
// collapsed, "|" set off by blanks) and rejects a text with too many wide or unknown characters.
// Every result is an engine code (0 "OK"; 28682 for a rejected text, 6 for an unknown parameter).
#include <cstdint>
#include <string>

namespace textproc {

class codec_checker_i {
 public:
  virtual ~codec_checker_i() = default;                                  // 0
  virtual int init() = 0;                                                // 1
  virtual int process(std::string& text) = 0;                            // 2
  virtual int fini() = 0;                                                // 3
  virtual int set_param(const char* name, const char* value) = 0;        // 4
  // The records of the characters rejected so far.
  virtual std::string report() = 0;                                      // 5
};

class codec_checker_base : public codec_checker_i {
 public:
  int init() override;
  int process(std::string& text) override;
  int fini() override;
  // "max_widechar_percent" and "max_unknown_percent", values read as unsigned numbers with
  // automatic base; any other name: 6.
  int set_param(const char* name, const char* value) override;
  std::string report() override { return report_; }
  virtual void set_max_unknown(std::uint32_t percent) { max_unknown_percent_ = percent; }
  virtual std::uint32_t max_unknown() { return max_unknown_percent_; }

  std::uint32_t unknown_count() const { return unknown_count_; }
  std::uint32_t wide_count() const { return wide_count_; }
  std::uint32_t max_widechar_percent() const { return max_widechar_percent_; }

 protected:
  // The half-width byte of a double-byte character; 0 (counted as wide and logged) when it has
  // none.
  unsigned char qj_2_bj(const char* pair);
  // Appends one record of a rejected character to the report.
  void add_record(const char* bytes, int width, std::size_t pos);

  std::uint32_t unknown_count_ = 0;
  std::uint32_t max_unknown_percent_ = 0;
  std::uint32_t wide_count_ = 0;
  std::uint32_t max_widechar_percent_ = 0;
  std::string report_;
};

class codec_checker_en_common final : public codec_checker_base {
 public:
  // Checks and rewrites text: 0, or 28682 with text unchanged when wide or unknown characters
  // pass their limits.
  int process(std::string& text) override;
};

// The checker the parsers hold: always over a codec_checker_en_common.
class codec_checker_strategy {
 public:
  codec_checker_strategy();
  virtual ~codec_checker_strategy();
  codec_checker_strategy(const codec_checker_strategy&) = delete;
  codec_checker_strategy& operator=(const codec_checker_strategy&) = delete;

  virtual int init();
  virtual int process(std::string& text);
  virtual int fini();
  virtual int set_param(const char* name, const char* value);
  virtual std::string report();

 private:
  codec_checker_i* impl_;
};

}  // namespace textproc
