// LmDict: reading the dictionary text and building the base tables from it.
#include <algorithm>
#include <cstdio>

#include "engine/trellis/lm_dict.h"
#include "engine/trellis/res_codes.h"
#include "engine/trellis/text_lines.h"

namespace trellisres {

namespace {

// A word while the text is read: its index and its pronunciations in line order.
struct TextWord {
  int32_t index;
  std::vector<int32_t> prns;
};

constexpr int32_t kInt16Max = 32767;

}  // namespace

// The phone table is checked before the file is touched, so a missing table gives kNoInput even
// when the path is wrong too. The file is closed whether or not the stream reader succeeds.
int32_t LmDict::LoadFromTextFile(const char* path) {
  if (!path) return kNullArg;
  if (!phones_) {
    std::printf("LmDict::LoadFromTextFile Cannot find ac phone res!\n");
    return kNoInput;
  }
  std::FILE* f = std::fopen(path, "r");
  if (!f) {
    std::printf("LmDict::LoadFromTextFile Cannot open file - %s\n", path);
    return kOpenFailed;
  }
  int32_t rc = LoadFromTextStream(f);
  std::fclose(f);
  return rc;
}

// Fills a local Tables and hands it to adopt only after read_text returned kOk, so a text that
// fails halfway never replaces the tables in use. The stream stays open; closing it is up to the
// caller.
int32_t LmDict::LoadFromTextStream(std::FILE* f) {
  if (!f) return kNullArg;
  if (!phones_) {
    std::printf("LmDict::LoadFromTextFile Cannot find ac phone res!\n");
    return kNoInput;
  }
  Tables t;
  int32_t rc = read_text(f, t);
  if (rc != kOk) {
    std::printf("LmDict::LoadFromTextFile ReadTextWord failed! ERR[0x%x]\n", static_cast<unsigned>(rc));
    return rc;
  }
  adopt(std::move(t));
  return kOk;
}

// ReadTextWord and WriteBufWord: one entry per line, "word phone phone ...". Pronunciations end
// up grouped by word in word-index order; a word on several lines gets several pronunciations.
int32_t LmDict::read_text(std::FILE* f, Tables& out) {
  if (!ready_) return kNoPhoneMap;
  StreamLines lines(f);
  if (lines.error()) return kReadFailed;

  std::vector<trvd::WordInfo> words(trvd::RESERVED_WORDS, trvd::WordInfo{});
  std::string names;
  NameMap<TextWord> seen;
  // Phone lists of every pronunciation line, flat; the five built-in ones are {-1}.
  std::vector<int16_t> line_phones(trvd::RESERVED_WORDS, int16_t{-1});
  // line_start[i] is where pronunciation i begins in line_phones. The built-in ones take 0 to 4,
  // so the first text line becomes pronunciation 5 and starts at offset 5.
  std::vector<int32_t> line_start;
  for (int32_t i = 0; i < trvd::RESERVED_WORDS; ++i) line_start.push_back(i);
  // Distinct first phones in order of appearance. The phone of "sil" is put in first because entry
  // 0 is used below for the WORD_SIL record.
  std::vector<int16_t> first_list{static_cast<int16_t>(phone_id("sil"))};
  int64_t phone_total = 0;

  std::vector<std::string_view> tok;
  std::string_view raw;
  while (lines.next(raw)) {
    std::string_view line = trim_line(raw);
    if (line.empty()) continue;
    split_tokens(line, kDictSeps, tok);
    if (tok.size() < 2) {
      std::printf("LmDict::ReadTextWord Read line \"%.*s\" failed!\n", static_cast<int>(line.size()), line.data());
      return kFormat;
    }
    const std::string_view word = tok[0];
    // Sentence markers are dropped before their phones are looked up, so an unknown phone on such
    // a line is no error.
    if (word == "<s>" || word == "</s>") continue;
    if (word == "sil" || word == "-sp-") {
      // Such a dictionary could not be loaded back from its blob, where these names are the
      // built-in words 1 and 2.
      std::printf("LmDict::ReadTextWord word \"%.*s\" is reserved!\n", static_cast<int>(word.size()), word.data());
      return kFormat;
    }
    const std::size_t start = line_phones.size();
    for (std::size_t k = 1; k < tok.size(); ++k) {
      int32_t id = phone_id(tok[k]);
      if (id < 0) {
        std::printf("LmDict::ReadTextWord Phone \"%.*s\" is illegal at word \"%.*s\"!\n", static_cast<int>(tok[k].size()),
                    tok[k].data(), static_cast<int>(word.size()), word.data());
        return kFormat;
      }
      line_phones.push_back(static_cast<int16_t>(id));
    }
    // At least two tokens were required above, so at least one phone was pushed and start is a
    // valid position.
    const int16_t first = line_phones[start];
    if (std::find(first_list.begin(), first_list.end(), first) == first_list.end()) first_list.push_back(first);
    phone_total += static_cast<int64_t>(tok.size() - 1);

    // Equals the slot that the push at the end of this round fills; nothing may be pushed to
    // line_start in between, or the stored indices would point at the wrong line.
    const int32_t prn_index = static_cast<int32_t>(line_start.size());
    auto it = seen.find(word);
    if (it != seen.end()) {
      trvd::WordInfo& w = words[it->second.index];
      // A word may have 32767 lines; the next one fails before the counter is raised.
      if (w.prn_count >= kInt16Max) {
        std::printf("LmDict::ReadTextWord word \"%.*s\" has too many pronunciations!\n", static_cast<int>(word.size()),
                    word.data());
        return kFormat;
      }
      it->second.prns.push_back(prn_index);
      ++w.prn_count;
    } else {
      const int32_t index = static_cast<int32_t>(words.size());
      trvd::WordInfo w{};
      // An offset rather than a pointer, because names can reallocate while it grows and is moved
      // into the result later.
      w.name_offset = static_cast<int32_t>(names.size());
      w.name_len = static_cast<int16_t>(word.size());
      w.prn_count = 1;
      names.append(word);
      words.push_back(w);
      seen.emplace(std::string(word), TextWord{index, {prn_index}});
    }
    line_start.push_back(static_cast<int32_t>(start));
  }
  if (lines.error()) return kReadFailed;
  if (phone_total > INT32_MAX / 4) return kFormat;

  // WriteBufWord.
  const std::size_t P = line_start.size();
  // Closing entry: a line's length is the next start minus its own, and the last line needs a next
  // start too. For the lines "a x y", "b z" and "a y" the text starts are 5, 7 and 8, this adds 9,
  // and the lengths come out as 2, 1 and 1.
  line_start.push_back(static_cast<int32_t>(line_phones.size()));
  out.words.assign(words.size(), trvd::WordInfo{});
  out.prns.assign(P, trvd::WordPrnInfo{});
  out.prn_phones.assign(P, trvd::PrnPhoneInfo{});
  out.prns[trvd::WORD_SIL].word_id = trvd::WORD_SIL;
  out.prns[trvd::WORD_SIL].first_phone = first_list[0];
  out.prns[trvd::WORD_SIL].last_phone = first_list[0];
  out.names = std::move(names);
  out.phone_ids.reserve(static_cast<std::size_t>(phone_total));
  out.first_list = std::move(first_list);
  auto word_map = std::make_shared<NameMap<int32_t>>();
  word_map->reserve(seen.size());
  // Words by index: the text map is keyed by name, so index it first.
  std::vector<const std::vector<int32_t>*> prns_of(words.size(), nullptr);
  // The pointers lead into seen, which must stay unchanged until the loop below is done. Entries
  // of the built-in words stay null; that loop skips them before dereferencing.
  for (const auto& [name, tw] : seen) {
    prns_of[tw.index] = &tw.prns;
    word_map->emplace(name, tw.index);
  }
  out.word_map = std::move(word_map);
  // c counts text pronunciations only, while s is the slot in prns and prn_phones and also passes
  // the built-in ones. In the example above, word a gets first_prn 0 and slots 5 and 6, word b
  // gets first_prn 2 and slot 7.
  int32_t c = 0;
  std::size_t s = 0;
  for (std::size_t wi = 0; wi < words.size(); ++wi) {
    trvd::WordInfo w = words[wi];
    w.first_prn = c;
    if (wi < static_cast<std::size_t>(trvd::RESERVED_WORDS)) {
      w = trvd::WordInfo{};
      out.words[wi] = w;
      ++s;
      continue;
    }
    c += w.prn_count;
    out.words[wi] = w;
    for (int32_t line : *prns_of[wi]) {
      const int32_t b = line_start[line];
      const int32_t n = line_start[line + 1] - b;
      const int16_t first = line_phones[b];
      const int16_t last = line_phones[b + n - 1];
      out.prns[s] = trvd::WordPrnInfo{static_cast<int32_t>(wi), first, last, -1, -1};
      // The phone offset is the size of phone_ids before this line's phones are appended, so the
      // record has to be written first.
      out.prn_phones[s] = trvd::PrnPhoneInfo{n, static_cast<int32_t>(out.phone_ids.size()), first, last};
      out.phone_ids.insert(out.phone_ids.end(), line_phones.begin() + b, line_phones.begin() + b + n);
      ++s;
    }
  }
  return kOk;
}

}  // namespace trellisres
