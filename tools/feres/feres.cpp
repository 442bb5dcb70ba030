/*
 * Reads a line-based layout and builds a binary container of nested sections from it. build_file
 * loads the layout and hands it to build_text, which keeps a stack of open sections, appends the
 * bytes of each item line to the innermost one and moves a section to its parent at its end line.
 * Once the text is used up, container packs the finished tree and works out offsets and sizes. The
 * first error ends the build and is returned in the result; ok is set after packing, so bytes has
 * meaning only when ok is true.
 */
#include "tools/feres/feres.h"

#include "tools/feres/codetables.h"
#include "tools/feres/cnlex.h"
#include "tools/feres/txtcnlex.h"
#include "tools/feres/txtcngram.h"
#include "tools/feres/txtcnpoly.h"
#include "tools/feres/txtcnpos.h"
#include "tools/feres/enlex.h"
#include "tools/feres/enprosody.h"
#include "tools/feres/enlts.h"
#include "tools/feres/rules.h"
#include "tools/feres/txtlex.h"
#include "tools/ltstree/txtfe_trees.h"
#include "tools/feres/unitables.h"

#include "engine/text/normalise/fe_types.h"

#include <cstring>
#include <map>
#include <fstream>
#include <iterator>
#include <sstream>

namespace feres {

namespace {

// Overwrites four bytes that must already exist, for header fields whose value is known late;
// append_le is the one that grows the vector.
void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void append_le(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Dropping '\r' as well lets a layout with CRLF line ends read like one with plain newlines.
std::string trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

// Base 0 lets the prefix choose: 16 and 0x10 are both sixteen, while 010 is octal and gives 8.
// stoull throws on text without a number or one too big for its type, and the catch turns that
// into false.
bool parse_number(const std::string& text, std::uint64_t limit, std::uint64_t& out) {
  if (text.empty()) return false;
  try {
    std::size_t used = 0;
    unsigned long long v = std::stoull(text, &used, 0);
    if (used != text.size() || v > limit) return false;
    out = v;
    return true;
  } catch (...) {
    return false;
  }
}

bool parse_quoted(const std::string& text, std::string& out) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  out.clear();
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      // Here the character after the backslash would be the closing quote, so the text ends in the
      // middle of an escape.
      if (i + 2 >= text.size()) return false;
      c = text[++i];
      if (c != '\\' && c != '"') return false;
    } else if (c == '"') {
      return false;
    }
    out.push_back(c);
  }
  return true;
}

}  // namespace

// out is written only after the whole id has parsed, so a failure leaves it as it was.
bool id_bytes(std::string_view printed, std::uint8_t out[16]) {
  fe_id id{};
  if (!id_parse(printed.data(), printed.size(), &id)) return false;
  // uint32, uint16 and uint16 little-endian, then the 8 bytes as printed.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(id.d1 >> (8 * i));
  for (int i = 0; i < 2; ++i) out[4 + i] = static_cast<std::uint8_t>(id.d2 >> (8 * i));
  for (int i = 0; i < 2; ++i) out[6 + i] = static_cast<std::uint8_t>(id.d3 >> (8 * i));
  std::memcpy(out + 8, id.d4, 8);
  return true;
}

// Lays out a 16-byte head (8 of magic, total size, section count), a 24-byte entry per section (16
// of id, offset, size) and then the bodies. One section of 5 bytes sits at 16 + 24 = 40 and the
// total is 45. With two, the first starts at 64 and ends at 69, and zero padding puts the second
// at 72.
std::vector<std::uint8_t> container(const std::vector<section>& sections) {
  std::vector<std::uint8_t> out(16 + 24 * sections.size(), 0);
  const char head[8] = {'I', 's', 'R', 'e', 's', 'V', '6', '\0'};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(head[i]);
  put_u32(out, 12, static_cast<std::uint32_t>(sections.size()));
  for (std::size_t k = 0; k < sections.size(); ++k) {
    const section& s = sections[k];
    while (out.size() % 4 != 0) out.push_back(0);
    // A child container is packed in a buffer of its own, so its offsets count from its own start
    // and not from the outer one's. As each body begins on a multiple of 4, the child's inner
    // alignment also holds in the whole output.
    std::vector<std::uint8_t> body = s.container ? container(s.children) : s.data;
    const std::size_t entry = 16 + 24 * k;
    for (int i = 0; i < 16; ++i) out[entry + i] = s.id[i];
    // out ends on a multiple of 4 at this point, so its size is the body's offset; it has to be
    // noted before the body is appended. The stored size leaves out any padding.
    put_u32(out, entry + 16, static_cast<std::uint32_t>(out.size()));
    put_u32(out, entry + 20, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  }
  // The total can be filled in only now, after the last body is in place.
  put_u32(out, 8, static_cast<std::uint32_t>(out.size()));
  return out;
}

// Works through the layout line by line: section and end move the stack of open sections, and
// every other word is an item that adds bytes to the innermost section. Items follow each other
// without padding, so a layout that needs alignment inside a section has to spell it out.
result build_text(std::string_view layout, const std::filesystem::path& base,
                  const std::vector<std::filesystem::path>& built) {
  result r;
  // An input beside the layout (or an absolute path), else one the build made.
  auto input = [&](const std::string& name) {
    // An absolute name replaces base in this join. When the file is found nowhere, this path is
    // still returned, so the caller's open fails and its message names the place beside the
    // layout. The built directories are tried in the order given.
    const std::filesystem::path here = base / name;
    std::error_code ec;
    if (name.empty() || std::filesystem::exists(here, ec)) return here;
    for (const auto& dir : built)
      if (std::filesystem::exists(dir / name, ec)) return dir / name;
    return here;
  };
  // Parsed rules files by path, kept for this one call, so that a layout with an ltstree line per
  // letter does not parse the same file 26 times.
  std::map<std::string, std::map<char, source_tree>> lts_cache;
  std::vector<section> top;
  std::vector<section> open;  // the sections being read, innermost last
  std::istringstream in{std::string(layout)};
  std::string raw;
  int line_no = 0;
  // Ties a message to the current layout line. Errors put straight into r.error, as for a missing
  // input, carry no line number.
  auto fail = [&](const std::string& what) {
    r.error = "line " + std::to_string(line_no) + ": " + what;
    return r;
  };
  while (std::getline(in, raw)) {
    ++line_no;
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::size_t space = line.find_first_of(" \t");
    std::string word = line.substr(0, space);
    // For a word without an argument, substr above took the whole line and arg is empty; the items
    // that need an argument check for that themselves.
    std::string arg = space == std::string::npos ? std::string() : trim(line.substr(space));
    if (word == "section") {
      section s;
      if (!id_bytes(arg, s.id)) return fail("not an id: " + arg);
      if (!open.empty()) {
        // A section holds either data or sections. Opening a child marks the parent as a
        // container, and that mark stays after the child ends, so data lines are refused from then
        // on.
        if (!open.back().data.empty()) return fail("a data section cannot hold sections");
        open.back().container = true;
      }
      open.push_back(std::move(s));
      continue;
    }
    if (word == "end") {
      if (open.empty()) return fail("end without section");
      // The section is moved out before pop_back destroys its place. Only after the pop is
      // open.back() the parent, so the order of these steps matters.
      section done = std::move(open.back());
      open.pop_back();
      (open.empty() ? top : open.back().children).push_back(std::move(done));
      continue;
    }
    if (open.empty()) return fail("data outside a section");
    section& cur = open.back();
    if (cur.container) return fail("a container cannot hold data");
    std::uint64_t v = 0;
    if (word == "u8" || word == "u16" || word == "u32") {
      const int bytes = word == "u8" ? 1 : word == "u16" ? 2 : 4;
      // One byte allows up to 255 and two up to 65535, so append_le below never cuts off a value
      // that passed.
      const std::uint64_t limit = bytes == 4 ? 0xffffffffull : (1ull << (8 * bytes)) - 1;
      if (!parse_number(arg, limit, v)) return fail("bad number: " + arg);
      append_le(cur.data, v, bytes);
    } else if (word == "text") {
      std::string text;
      if (!parse_quoted(arg, text)) return fail("bad text: " + arg);
      cur.data.insert(cur.data.end(), text.begin(), text.end());
    } else if (word == "file") {
      std::filesystem::path p = input(arg);
      std::ifstream f(p, std::ios::binary);
      // An empty argument is tested on its own, because the joined path would then be the layout's
      // directory and not a file.
      if (arg.empty() || !f) {
        r.error = "missing input: " + p.string();
        return r;
      }
      cur.data.insert(cur.data.end(), std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } else if (word == "codetable") {
      std::vector<std::uint8_t> table = code_table_bytes(arg);
      // An empty table is the sign for an unknown name here, and for an unknown code page below.
      if (table.empty()) return fail("unknown code table: " + arg);
      cur.data.insert(cur.data.end(), table.begin(), table.end());
    } else if (word == "tounicode") {
      std::vector<std::uint8_t> table = to_unicode_bytes(arg);
      if (table.empty()) return fail("unknown code page: " + arg);
      cur.data.insert(cur.data.end(), table.begin(), table.end());
    } else if (word == "gb18030ranges") {
      std::vector<std::uint8_t> table = gb18030_range_bytes();
      cur.data.insert(cur.data.end(), table.begin(), table.end());
    } else if (word == "big5extra") {
      std::vector<std::uint8_t> table = big5_extra_bytes();
      cur.data.insert(cur.data.end(), table.begin(), table.end());
    } else if (word == "tradtable") {
      // tradtable VARIANTS: a Big5 unit's simplified-to-traditional table from Unihan's variants.
      std::string text;
      std::string error;
      // Checked before input is called, since an empty name would come back as the base directory.
      if (arg.empty()) return fail("tradtable needs its input");
      if (!cn_read_all(input(arg), text, error)) return fail(error);
      std::vector<std::uint8_t> table = trad_table_bytes(text, error);
      if (table.empty()) return fail(error);
      cur.data.insert(cur.data.end(), table.begin(), table.end());
    } else if (word == "rules") {
      // rules FILE [txtfe]: the paper-text front end's rule sets refuse what it does not read.
      std::istringstream args(arg);
      std::string file;
      std::string flag;
      // A missing flag leaves the string empty, which is allowed. Splitting at whitespace means
      // that a file name with a blank cannot be given here, while the file item takes its whole
      // argument as the name.
      args >> file >> flag;
      if (!flag.empty() && flag != "txtfe") return fail("rules takes a file and the flag txtfe: " + arg);
      // Joined to base directly, so the built directories are not searched for this item.
      std::filesystem::path p = base / file;
      std::ifstream f(p, std::ios::binary);
      if (file.empty() || !f) {
        r.error = "missing input: " + p.string();
        return r;
      }
      std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      rules_result compiled = compile_rules(text, file, flag == "txtfe");
      if (!compiled.ok) return fail(compiled.error);
      cur.data.insert(cur.data.end(), compiled.bytes.begin(), compiled.bytes.end());
    } else if (word == "enlexicon" || word == "enexceptions") {
      // enlexicon DICTIONARY POSLEX | enexceptions ADDITIONS POSLEX
      std::istringstream args(arg);
      std::string words_path;
      std::string pos_path;
      if (!(args >> words_path >> pos_path)) return fail(word + " needs two inputs");
      std::map<std::string, pos_info> pos;
      std::vector<lex_entry> entries;
      std::string error;
      // The order matters: the part-of-speech table must be filled before the pronunciations are
      // read with it. If the first read fails, the second is not tried and error keeps the first
      // reason.
      if (!read_poslex(base / pos_path, pos, error) ||
          !read_pronunciations(base / words_path, word == "enexceptions", pos, entries, error)) {
        r.error = error;
        return r;
      }
      std::vector<std::uint8_t> bytes;
      // The exception writer returns its bytes directly, while the main writer can fail and
      // reports through error. Both are given the entries by move, so entries must not be used
      // afterwards.
      if (word == "enexceptions")
        bytes = lexicon_exception_bytes(std::move(entries));
      else if (!lexicon_main_bytes(std::move(entries), bytes, error))
        return fail(error);
      cur.data.insert(cur.data.end(), bytes.begin(), bytes.end());
    } else if (word == "entrigram" || word == "enbreakwords") {
      // entrigram COUNTS: the tagger's trigram costs from a binary trigram count file;
      // enbreakwords FILE: the phrase-break word table from its text.
      std::filesystem::path p = base / arg;
      std::ifstream f(p, std::ios::binary);
      if (arg.empty() || !f) {
        r.error = "missing input: " + p.string();
        return r;
      }
      // This local vector hides the input function above for the rest of the branch, so paths have
      // to be resolved before it.
      std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      std::vector<std::uint8_t> bytes;
      std::string error;
      const bool ok = word == "entrigram" ? en_trigram_bytes(input, bytes, error)
                                          : en_break_words_bytes(std::string(input.begin(), input.end()), bytes, error);
      if (!ok) return fail(error);
      cur.data.insert(cur.data.end(), bytes.begin(), bytes.end());
    } else if (word == "enbreakmodel") {
      // enbreakmodel BIAS: the phrase-break model holding only its bias table.
      if (!parse_number(arg, 0xffff, v)) return fail("bad number: " + arg);
      const std::vector<std::uint8_t> bytes = en_break_model_bytes(static_cast<std::uint16_t>(v));
      cur.data.insert(cur.data.end(), bytes.begin(), bytes.end());
    } else if (word == "ctxrules") {
      // ctxrules FILE: one context rule a line (UTF-8; '#' lines and blank lines skipped), packed
      // as a uint16 count and, per rule, a uint16 length and its GBK text.
      std::filesystem::path p = base / arg;
      std::ifstream f(p, std::ios::binary);
      if (arg.empty() || !f) {
        r.error = "missing input: " + p.string();
        return r;
      }
      // The rules are collected first because their count is written ahead of them.
      std::vector<std::string> rules;
      std::string line;
      while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A '#' counts as a comment mark only in the first column; unlike layout lines, these are
        // not trimmed, so leading blanks belong to the rule.
        if (line.empty() || line[0] == '#') continue;
        bool ok = false;
        std::string g = to_gbk(line, ok);
        if (!ok) return fail("context rule not in GBK: " + line);
        // The length is measured on the GBK bytes, not on the UTF-8 line, and stays well inside
        // the uint16 written for it.
        if (g.size() > 1024) return fail("context rule longer than 1,024 bytes: " + line);
        rules.push_back(std::move(g));
      }
      if (rules.size() > 0xffff) return fail("too many context rules");
      auto put16 = [&](std::size_t v) {
        cur.data.push_back(static_cast<std::uint8_t>(v & 0xff));
        cur.data.push_back(static_cast<std::uint8_t>(v >> 8));
      };
      // A single rule of three GBK bytes is packed as 01 00, 03 00 and the three bytes, low byte
      // first.
      put16(rules.size());
      for (const auto& g : rules) {
        put16(g.size());
        cur.data.insert(cur.data.end(), g.begin(), g.end());
      }
    } else if (word == "ltstree" || word == "stresstree") {
      // ltstree LETTER RULES: that letter's tree of a letter-to-sound rules file, converted;
      // stresstree FILE: a hand-written stress tree.
      std::istringstream args(arg);
      std::string letter;
      std::string path;
      if (word == "ltstree" && !(args >> letter >> path)) return fail("ltstree needs a letter and a rules file");
      // A stress tree takes the whole argument as its path, so blanks are allowed in it; ltstree
      // splits its argument into letter and file.
      if (word == "stresstree") path = arg;
      if (word == "ltstree" && (letter.size() != 1 || letter[0] < 'a' || letter[0] > 'z'))
        return fail("ltstree needs a letter a-z");
      const std::filesystem::path p = base / path;
      auto cached = lts_cache.find(p.string());
      std::string text;
      // A rules file already in the cache is not opened again; text then stays empty and is not
      // looked at.
      if (word == "stresstree" || cached == lts_cache.end()) {
        std::ifstream f(p, std::ios::binary);
        if (path.empty() || !f) {
          r.error = "missing input: " + p.string();
          return r;
        }
        std::ostringstream all;
        all << f.rdbuf();
        text = all.str();
      }
      std::string error;
      tree_node root;
      if (word == "ltstree") {
        // The rules file is read once per build.
        auto it = cached;
        if (it == lts_cache.end()) {
          // Parsed into a local map and moved into the cache only on success, so the cache holds
          // complete sets of trees.
          std::map<char, source_tree> trees;
          if (!read_lts_rules(text, trees, error)) return fail(error);
          it = lts_cache.emplace(p.string(), std::move(trees)).first;
        }
        // at() finds its key because read_lts_rules succeeds only with 26 letters and letter was
        // checked to be a-z. Leaves taken as their nearest class are added to the result's notes
        // without failing the build.
        if (!convert_letter_tree(letter[0], it->second.at(letter[0]), root, &r.notes, error)) return fail(error);
      } else {
        source_tree src;
        std::size_t pos = 0;
        if (!parse_source_tree(text, pos, src, error) || !convert_stress_tree(src, root, error)) return fail(error);
      }
      std::vector<std::uint8_t> bytes;
      // The descriptors must cover each feature the converter can ask: letter trees use 1 to 6 out
      // of 12, stress trees 0 to 20 out of 21.
      if (!tree_section_bytes(root, word == "ltstree" ? letter_tree_descriptors() : stress_tree_descriptors(), bytes,
                              error))
        return fail(error);
      cur.data.insert(cur.data.end(), bytes.begin(), bytes.end());
    } else if (word == "txtenlexicon" || word == "txtenextra") {
      // txtenlexicon DICTIONARY POSLEX MAP | txtenextra ADDITIONS POSLEX
      std::istringstream args(arg);
      std::string words_path, pos_path, map_path;
      // The third argument is read only for txtenlexicon, thanks to the short circuit; txtenextra
      // is content with two.
      if (!(args >> words_path >> pos_path) || (word == "txtenlexicon" && !(args >> map_path)))
        return fail(word == "txtenlexicon" ? "txtenlexicon needs three inputs" : "txtenextra needs two inputs");
      std::map<std::string, pos_info> pos;
      std::vector<lex_entry> entries;
      std::string error;
      // Read before the branch because both kinds of lexicon look words up in this table.
      if (!read_txtfe_poslex(input(pos_path), pos, error)) {
        r.error = error;
        return r;
      }
      std::vector<std::uint8_t> bytes;
      if (word == "txtenlexicon") {
        ltstree::phone_map map;
        txtfe_dictionary_report report;
        // The phone map has to be loaded first, as the dictionary is read through it.
        if (!ltstree::read_phone_map(input(map_path).string(), map, error) ||
            !read_txtfe_dictionary(input(words_path), map, pos, entries, report, error)) {
          r.error = error;
          return r;
        }
        // Words left out and stress strings replaced do not stop the build; the counts and
        // examples in the notes are how the caller learns of them.
        r.notes.push_back("txtenlexicon: " + std::to_string(report.words) + " words, " + std::to_string(report.left_out) +
                          " left out (no pattern of their syllables, over 16 phones or unmapped), " +
                          std::to_string(report.inexact) + " stress strings taken as their nearest pattern");
        for (const std::string& e : report.examples) r.notes.push_back("txtenlexicon: stress of " + e);
        if (!txtfe_lexicon_bytes(std::move(entries), bytes, error)) return fail(error);
      } else {
        // The bytes are made only if the additions were read, so error holds the reason of
        // whichever step failed first.
        if (!read_txtfe_extra(input(words_path), pos, entries, error) ||
            !txtfe_extra_bytes(std::move(entries), bytes, error)) {
          r.error = error;
          return r;
        }
      }
      cur.data.insert(cur.data.end(), bytes.begin(), bytes.end());
    } else if (word == "modeltree") {
      // modeltree MODEL TREE: a tree of a letter-to-sound model as a section.
      std::istringstream args(arg);
      std::string model_path;
      // v is read as a plain decimal number here, without the prefixes that parse_number knows.
      // The bound also makes the later cast to int lossless.
      if (!(args >> model_path >> v) || v > 26) return fail("modeltree needs a model file and a tree 0-26");
      std::ifstream f(input(model_path), std::ios::binary);
      if (!f) {
        r.error = "missing input: " + input(model_path).string();
        return r;
      }
      const std::vector<std::uint8_t> model((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      std::vector<std::uint8_t> bytes;
      std::string error;
      if (!ltstree::model_tree_section(model, static_cast<int>(v), bytes, error)) return fail(error);
      cur.data.insert(cur.data.end(), bytes.begin(), bytes.end());
    } else if (word == "cnlexicon") {
      // cnlexicon WORDS READINGS WORD_READINGS
      std::istringstream args(arg);
      std::string words_path, readings_path, extra_path;
      if (!(args >> words_path >> readings_path >> extra_path)) return fail("cnlexicon needs three inputs");
      std::vector<std::uint8_t> bytes;
      std::string error;
      if (!cn_lexicon_build(base / words_path, base / readings_path, base / extra_path, bytes, error)) {
        r.error = error;
        return r;
      }
      cur.data.insert(cur.data.end(), bytes.begin(), bytes.end());
    } else if (word == "txtcnlexicon") {
      // txtcnlexicon WORDS READINGS WORD_READINGS [OWN_READINGS]: the paper-text front end's
      // Chinese lexicon.
      std::istringstream args(arg);
      std::string words_path, readings_path, extra_path, own_path;
      if (!(args >> words_path >> readings_path >> extra_path)) return fail("txtcnlexicon needs three inputs");
      // Optional: if there is no fourth word the extraction fails and own_path stays empty.
      args >> own_path;
      std::vector<std::uint8_t> bytes;
      std::string error;
      // An absent fourth input is passed as an empty path. Sending the empty name through input
      // would give the base directory instead.
      if (!txtcn_lexicon_build(input(words_path), input(readings_path), input(extra_path),
                               own_path.empty() ? std::filesystem::path() : input(own_path), bytes, error)) {
        r.error = error;
        return r;
      }
      cur.data.insert(cur.data.end(), bytes.begin(), bytes.end());
    } else if (word == "txtcnpoly" || word == "txtcngrammar") {
      // txtcnpoly RULES | txtcngrammar RULES: the polyphone rules or the prosodic word grammar,
      // compiled from their written forms.
      std::istringstream args(arg);
      std::string rules_path;
      if (!(args >> rules_path)) return fail(word + " needs its rules");
      std::vector<std::uint8_t> bytes;
      std::string error;
      const std::string path = input(rules_path).string();
      // Both builders take the same arguments and fill bytes or error alike, so the word only
      // chooses which one runs.
      if (!(word == "txtcnpoly" ? txtcn_poly_build(path, bytes, error) : txtcn_grammar_build(path, bytes, error))) {
        r.error = error;
        return r;
      }
      cur.data.insert(cur.data.end(), bytes.begin(), bytes.end());
    } else if (word == "txtcnpos") {
      // txtcnpos TAGGED CLASSES: part-of-speech transition costs counted from tagged text.
      std::istringstream args(arg);
      std::string tagged_path, classes_path;
      if (!(args >> tagged_path >> classes_path)) return fail("txtcnpos needs two inputs");
      std::vector<std::uint8_t> bytes;
      std::string error;
      if (!txtcn_pos_build(input(tagged_path), input(classes_path), bytes, error)) {
        r.error = error;
        return r;
      }
      cur.data.insert(cur.data.end(), bytes.begin(), bytes.end());
    } else {
      // An unknown word ends the build, so a misspelt item cannot silently drop bytes from a
      // section.
      return fail("unknown item: " + word);
    }
  }
  // At this point a section still on the stack would be missing from top, and its content would be
  // lost without this error.
  if (!open.empty()) {
    r.error = "section not ended at the end of the layout";
    return r;
  }
  // Offsets depend on all the sizes before them, so packing waits until the tree is complete. A
  // layout without sections gives the bare 16-byte head with a count of 0.
  r.bytes = container(top);
  r.ok = true;
  return r;
}

result build_file(const std::filesystem::path& layout, const std::vector<std::filesystem::path>& built) {
  std::ifstream f(layout, std::ios::binary);
  if (!f) {
    result r;
    r.error = "missing input: " + layout.string();
    return r;
  }
  std::string text{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  // The layout's own directory becomes the base, so input names in it are relative to the layout
  // and not to the working directory. A layout given as a bare file name has an empty parent, and
  // then the two are the same.
  return build_text(text, layout.parent_path(), built);
}

}  // namespace feres
