#pragma once
// The Chinese content element: one "part" per sentence with its "sentence", "word"s, one "syll"
// per character (pinyin symbol and tone) and, from the pinyin resource, two "phone"s per syllable
// (or, for triphone study papers, the dictionary pronunciation). A study paper carries its pinyin
// (hanzi line, pinyin line); any other text goes through the text normalisation front end under
// the process's "tts_helper" lock and its XML answer is read back.
#include <memory>
#include <string>
#include <vector>

#include "engine/text/textproc/module/cn_study.h"
#include "engine/text/textproc/module/node_parser.h"
#include "engine/text/textproc/module/smeta_parser.h"

namespace pexa {
class ctts_helper_imp;
}
namespace sres {
class dict_res_i;
class pinyin_res_i;
}  // namespace sres

namespace textproc {

// The front end's resource file below its directory.
inline constexpr const char* k_front_resource_name = "kvOdrin_CE+PE_Front.16K.irf";

// "TONE0" to "TONE4" from the last byte of a syllable symbol; any other byte gives "TONE0".
std::string tone_text(const std::string& symbol);
// The pinyin with A-Z turned into a-z in every byte but the last (the tone digit).
std::string lower_symbol(const std::string& pinyin);

class node_parser_content_cn : public node_parser_base {
 public:
  node_parser_content_cn() : node_parser_base(0) {}
  ~node_parser_content_cn() override;
  // The resource ("dict_res" with triphones, else "pinyin_res": 1281 when missing or of another
  // kind), the path (study paper or front end), then the element node.
  int init() override;
  // 17 before init; study path: the study parser's step codes; front end path: 0x80000000 without
  // "tts_helper", the filter's codes, -1 when the front end cannot open its file, 28682 when it
  // refuses the text or its answer cannot be read; then out_to_tree's code.
  int process() override;
  int fini() override;
  // Every sentence through the path's writer; the first failing code.
  int out_to_tree() override;

  // Runs the front end on input under helper's lock: 0 with its document in out (empty when it
  // refused the text), or -1 (out empty) when its resource file below directory cannot be opened.
  static int run_front_end(const std::string& directory, std::string& out, pexa::ctts_helper_imp* helper,
                           const char* input);
  // The element text reduced to what the front end reads (double-byte characters and ; , . ? !),
  // counted against the limits of the paper type: 0, or 28682 beyond them.
  int filter_for_front_end(std::string& out);
  int insert_sentence_all(int index);
  int insert_sentence_all_ex(int index);
  int insert_sentence_all_tri(int index);
  // True when every syllable of study word `word` of sentence `sentence` (lower-cased, without
  // tone) is in the pinyin resource.
  bool word_syllables_known(int sentence, int word) const;

  bool is_study() const { return is_study_; }
  bool is_triphone() const { return is_triphone_; }

 private:
  int fail_short(const char* writer, int sentence);
  // The "part" and "sentence" of a written sentence; null after the log line.
  DOMElement* open_sentence(const std::string& text, int index);
  // The two phones of a syllable and its "tone" and "fuzzy_phone_count"; false when the key is
  // not in the pinyin resource.
  int put_phones(DOMElement* syll, const std::string& key, const std::string& tone, bool* found);

  bool is_triphone_ = false;
  bool is_study_ = false;
  sres::dict_res_i* dict_ = nullptr;
  sres::pinyin_res_i* pinyin_ = nullptr;
  std::unique_ptr<compat_parser_cn_study> study_;
  std::unique_ptr<smeta_parser> reader_;
  std::vector<smeta_sentence> fe_sentences_;
  std::vector<study_sentence> study_sentences_;
  std::vector<std::string> study_words_, study_syllables_;
  std::vector<int> erhua_flags_;
};

}  // namespace textproc
