/*
 * Builds and queries an index from words to the text lines (documents) that hold them. A text load
 * only collects the lines; the binary save turns them into sorted words, documents and postings,
 * keeps these for queries and writes them as one coded image. The binary loads check and unpack
 * such an image into the same three members, from which GetOneItem ranks documents. Saving and
 * querying both split text with split_words and drop the words found in stopwords_, so that
 * dictionary must be set before either.
 */
#include "engine/res/lexical/index_res.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/res/lexical/file_text.h"
#include "engine/res/lexical/lookup_console.h"

namespace sres {

namespace {

int code(const scom::result& r) { return scom::ret_code(r); }

// Runs of separators give no empty words: "a, b." yields "a" and "b". Case is kept, so "A" and "a"
// are different words.
std::vector<std::string> split_words(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ',' || c == ' ' || c == '.' || c == '\t' || c == '\n' || c == '\r') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Appends the value's bytes in the machine's own order; callers name T explicitly because it fixes
// the field's width in the image.
template <class T>
void put(std::vector<unsigned char>& img, T v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  img.insert(img.end(), p, p + sizeof(T));
}

}  // namespace

// Callers check stopwords_ for null first. Only whether the word is found matters; the
// pronunciation is discarded.
bool index_res::stop(const std::string& w) {
  std::string pron;
  return stopwords_->Lookup(w.c_str(), &pron);
}

int index_res::unload() {
  lines_.clear();
  words_.clear();
  docs_.clear();
  postings_.clear();
  return sr_res_if::unload();
}

// Fills lines_ only. The words, documents and postings that queries use stay as they were until
// SaveToBinaryFile builds them from these lines.
int index_res::LoadFromTextFile(const char* path, bool read_head) {
  if (!path || !*path) {
    log_error("pxe_sub_dict::LoadFromTextFile The param input_file_name value is NULL or empty!");
    return code(scom::ec::invalid_arg);
  }
  if (read_head) {
    const int rc = head_.read_txt(path);
    if (rc != 0) {
      log_error("abc");
      return rc;
    }
  }
  std::FILE* f = res_fopen(path, "r");
  if (!f) return code(scom::ec::open_file);
  std::vector<char> buf(8192);
  bool in_data = false;
  lines_.clear();
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), f)) {
    std::string line(buf.data());
    const bool whole = !line.empty() && line.back() == '\n';
    if (const std::size_t end = line.find_first_of("\r\n"); end != std::string::npos) line.resize(end);
    // fgets hands over at most 8191 characters. Left unread, the tail would come back as another
    // document and shift the numbers of those after it. The feof test spares a last line that
    // merely lacks its newline.
    if (!whole && !std::feof(f)) {  // the rest of an over-long line is dropped
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
    }
    // Lines up to and including "[data]" belong to the head; without that line no document is
    // collected.
    if (!in_data) {
      std::string t = line;
      res_trim(t);
      in_data = strcasecmp(t.c_str(), "[data]") == 0;
      continue;
    }
    // A document's number is its position here, so blank lines take a number too.
    lines_.push_back(line);
  }
  std::fclose(f);
  data_loaded_ = true;
  return 0;
}

// Works from lines_ in two passes: the first reserves posting slots for each word, the second
// fills them. The index in memory is replaced only once the output file is open, so an earlier
// error leaves the old one usable, while a failed write returns with the new one in place.
int index_res::SaveToBinaryFile(const char* path, bool, bool append) {
  if (!stopwords_) {
    log_error("index_res::LoadFromTextFile cannot find stopwords");
    return code(scom::ec::load_resource);
  }
  if (!styma_) {
    log_error("index_res::LoadFromTextFile cannot find styma");
    return code(scom::ec::load_resource);
  }
  // Slots to reserve per word. With no stop words, the single document "b a b" gives a=1 and b=1,
  // and the second pass then fills a with {0,1} and b with {0,2}.
  std::map<std::string, int> df;
  for (const auto& doc : lines_) {
    const auto ws = split_words(doc);
    for (std::size_t pos = 0; pos < ws.size(); ++pos) {
      const std::string& w = ws[pos];
      if (stop(w)) continue;
      if (w.size() > 25) {
        log_error("index_res::LoadFromTextFile get word ' %s 'is too long!", w.c_str());
        return code(scom::ec::invalid_res_item_cfg);
      }
      if (pos >= 2 && std::find(ws.begin(), ws.begin() + static_cast<long>(pos), w) != ws.begin() + static_cast<long>(pos))
        continue;
      ++df[w];
    }
  }
  // Checked before anything is built, because word and document numbers are stored in 16 bits.
  if (df.size() > k_max_words || lines_.size() > k_max_docs) {
    log_error("index_res::SaveToBinaryFile | %zu words and %zu documents exceed %zu and %zu; not built.", df.size(),
              lines_.size(), k_max_words, k_max_docs);
    return code(scom::ec::res_data_conflict);
  }
  std::vector<std::string> words;
  std::vector<std::vector<slot>> postings;
  // The map runs in ascending order, so words comes out sorted for the binary searches, and
  // postings[i] belongs to words[i].
  for (const auto& [w, n] : df) {
    words.push_back(w);
    postings.emplace_back(static_cast<std::size_t>(n), slot{0, 0});
  }
  for (std::size_t d = 0; d < lines_.size(); ++d) {
    for (const auto& w : split_words(lines_[d])) {
      if (stop(w)) continue;
      const auto at = std::lower_bound(words.begin(), words.end(), w);
      if (at == words.end() || *at != w) continue;
      auto& slots = postings[static_cast<std::size_t>(at - words.begin())];
      // A free slot is {0, 0}, so without the occurrences test document 0 would seem to own it
      // already.
      auto mine = std::find_if(slots.begin(), slots.end(), [&](const slot& s) { return s.doc == d && s.occurrences > 0; });
      if (mine != slots.end()) {
        ++mine->occurrences;
        continue;
      }
      auto empty = std::find_if(slots.begin(), slots.end(), [](const slot& s) { return s.occurrences == 0; });
      if (empty != slots.end()) *empty = slot{static_cast<std::uint16_t>(d), 1};
    }
  }
  // Image order: word count, fixed-width words, document count, zero-terminated documents, one
  // 8-byte header per word, then the postings in word order. LoadFromMemory reads the same
  // sequence, so the two must change together.
  std::vector<unsigned char> img;
  put<std::uint32_t>(img, static_cast<std::uint32_t>(words.size()));
  for (const auto& w : words) {
    char field[k_word_width] = {};
    std::memcpy(field, w.c_str(), w.size());
    img.insert(img.end(), field, field + k_word_width);
  }
  put<std::uint32_t>(img, static_cast<std::uint32_t>(lines_.size()));
  // The extra byte is the terminator by which the loader finds each document's end.
  for (const auto& d : lines_) img.insert(img.end(), d.c_str(), d.c_str() + d.size() + 1);
  // Each header holds the word's number, its slot count and a zero; the loader uses only the slot
  // count.
  for (std::size_t i = 0; i < words.size(); ++i) {
    put<std::uint16_t>(img, static_cast<std::uint16_t>(i));
    put<std::uint16_t>(img, static_cast<std::uint16_t>(postings[i].size()));
    put<std::uint32_t>(img, 0);
  }
  for (const auto& slots : postings)
    for (const auto& s : slots) {
      put<std::uint16_t>(img, s.doc);
      put<std::uint16_t>(img, s.occurrences);
    }
  // The head must carry the document count and the image's size in bytes before it is written
  // below.
  const auto f_count = static_cast<std::int32_t>(lines_.size());
  std::memcpy(head_.record() + 392, &f_count, 4);
  head_.set_data_size(static_cast<std::int32_t>(img.size()));
  std::FILE* f = path ? res_fopen(path, append ? "ab" : "wb") : nullptr;
  if (!f) return code(scom::ec::read_file);
  words_ = std::move(words);
  docs_ = lines_;
  postings_ = std::move(postings);
  // Codes the image only; the head goes out as it is, since the loader reads it before decoding
  // the rest.
  res_data_code(img.data(), img.data(), static_cast<std::int64_t>(img.size()));
  bool ok = std::fwrite(head_.record(), 1, head_.head_length(), f) == head_.head_length();
  ok = ok && std::fwrite(img.data(), 1, img.size(), f) == img.size();
  if (std::fclose(f) != 0 || !ok) return code(scom::ec::write_file);
  return 0;
}

int index_res::LoadFromBinaryFile(const char* path, bool read_head) {
  std::FILE* f = path ? res_fopen(path, "rb") : nullptr;
  if (!f) {
    log_error("index_res::LoadFromBinaryFile Canot open the file %s to read.", path ? path : "");
    return code(scom::ec::read_file);
  }
  std::string all;
  append_rest_and_close(f, &all);
  if (all.size() <= 1023) {
    log_error("index_res::LoadFromBinaryFile file size is too short.");
    return code(scom::ec::invalid_arg);
  }
  return LoadFromMemory(all.data(), static_cast<std::int64_t>(all.size()), read_head);
}

// Parses into locals and assigns the members at the end, so a refused image leaves the previous
// index in place, though head_ has already been replaced when read_head is set. Without read_head
// the data must start at the image itself.
int index_res::LoadFromMemory(const void* data, std::int64_t size, bool read_head) {
  if (!data || size < 0) return code(scom::ec::null_pointer);
  const auto* p = static_cast<const unsigned char*>(data);
  std::int64_t pos = 0;
  if (read_head) {
    if (size < 1024) return code(scom::ec::res_data_conflict);
    head_.take_raw(p, 1024);
    pos = std::min<std::int64_t>(head_.head_length(), size);
  }
  std::vector<unsigned char> img(p + pos, p + size);
  res_data_code(img.data(), img.data(), static_cast<std::int64_t>(img.size()));
  const char* from = path();
  std::size_t at = 0;
  auto damaged = [&](const char* what) {
    log_error("index_res::LoadFromMemory | %s: %s; refused.", from, what);
    return code(scom::ec::res_data_conflict);
  };
  // at never passes the image's end, so the subtraction cannot wrap; the checks below divide the
  // bytes left instead of multiplying a count read from the file.
  auto u32 = [&](std::uint32_t* v) {
    if (img.size() - at < 4) return false;
    std::memcpy(v, img.data() + at, 4);
    at += 4;
    return true;
  };
  std::uint32_t w = 0, fdocs = 0;
  if (!u32(&w) || w > k_max_words) return damaged("word count beyond the image or above 8000");
  if ((img.size() - at) / k_word_width < w) return damaged("words beyond the image");
  std::vector<std::string> words;
  for (std::uint32_t i = 0; i < w; ++i, at += k_word_width) {
    const char* s = reinterpret_cast<const char*>(img.data() + at);
    const std::size_t n = strnlen(s, k_word_width);
    // A word must end inside its field, so the longest one accepted is k_word_width - 1 bytes.
    if (n == k_word_width) return damaged("a word without its end");
    words.emplace_back(s, n);
  }
  if (!u32(&fdocs) || fdocs > k_max_docs) return damaged("document count beyond the image or above 4000");
  std::vector<std::string> docs;
  for (std::uint32_t i = 0; i < fdocs; ++i) {
    const auto* s = img.data() + at;
    const auto* end = static_cast<const unsigned char*>(std::memchr(s, 0, img.size() - at));
    if (!end) return damaged("a document without its end");
    docs.emplace_back(reinterpret_cast<const char*>(s), static_cast<std::size_t>(end - s));
    at += static_cast<std::size_t>(end - s) + 1;
  }
  if ((img.size() - at) / 8 < w) return damaged("headers beyond the image");
  std::vector<std::uint16_t> dfs(w);
  for (std::uint32_t i = 0; i < w; ++i, at += 8) std::memcpy(&dfs[i], img.data() + at + 2, 2);
  std::vector<std::vector<slot>> postings(w);
  for (std::uint32_t i = 0; i < w; ++i) {
    if ((img.size() - at) / 4 < dfs[i]) return damaged("postings beyond the image");
    for (std::uint16_t k = 0; k < dfs[i]; ++k, at += 4) {
      slot s;
      std::memcpy(&s.doc, img.data() + at, 2);
      std::memcpy(&s.occurrences, img.data() + at + 2, 2);
      // Unused slots, with no occurrences, are let through whatever their document number, as
      // queries skip them.
      if (s.occurrences > 0 && s.doc >= fdocs) return damaged("a posting of a document the image lacks");
      postings[i].push_back(s);
    }
  }
  words_ = std::move(words);
  docs_ = std::move(docs);
  postings_ = std::move(postings);
  data_loaded_ = true;
  return 0;
}

// Scores each document by how many query words it holds; a word repeated in the query counts
// again, while its number of occurrences in the document does not matter. Unknown words are logged
// and skipped. With no match it still returns true and leaves result empty.
bool index_res::GetOneItem(const char* query, std::string* result) {
  if (!stopwords_) {
    log_error("index_res::GetOneItem cannot find stopwords");
    return false;
  }
  if (!styma_) {
    log_error("index_res::GetOneItem cannot find styma");
    return false;
  }
  if (!query || !result) return false;
  std::vector<int> hits(docs_.size(), 0);
  for (const auto& w : split_words(query)) {
    if (stop(w)) continue;
    // Relies on words_ being in ascending byte order, as the save writes it.
    const auto at = std::lower_bound(words_.begin(), words_.end(), w);
    if (at == words_.end() || *at != w) {
      log_error("index_res::GetOneItem the word '%s' is invaild in the dict!", w.c_str());
      continue;
    }
    for (const auto& s : postings_[static_cast<std::size_t>(at - words_.begin())])
      if (s.occurrences > 0 && s.doc < hits.size()) ++hits[s.doc];
  }
  const int best = hits.empty() ? 0 : *std::max_element(hits.begin(), hits.end());
  std::vector<std::size_t> cand;
  // Keeps documents within 9 hits of the best: with a best of 12, those with 3 or more stay. The
  // second test drops documents without a hit when the best is below 10.
  for (std::size_t d = 0; d < hits.size(); ++d)
    if (hits[d] > best - 10 && hits[d] > 0) cand.push_back(d);
  // The stable sort leaves documents with equal hits in their original order, which decides who
  // makes the top three.
  std::stable_sort(cand.begin(), cand.end(), [&](std::size_t a, std::size_t b) { return hits[a] > hits[b]; });
  result->clear();
  // Every document is followed by "|", the last one included.
  for (std::size_t i = 0; i < cand.size() && i < 3; ++i) *result += docs_[cand[i]] + "|";
  return true;
}

// Treats an empty result as not found, since GetOneItem returns true even when nothing matches.
void index_res::lookup_console() {
  run_lookup_console(
      [this](const std::string& w, std::string* found) { return GetOneItem(w.c_str(), found) && !found->empty(); });
}

}  // namespace sres
