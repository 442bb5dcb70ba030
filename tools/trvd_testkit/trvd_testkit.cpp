// trvd_testkit: the resource fields of a decoder record and the resources behind them.
#include "tools/trvd_testkit/trvd_testkit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/trellis/trellisres_api.h"
#include "platform/win/module.h"

namespace trvd_testkit {

namespace {

// Turns resource blobs into the pointers, counts and views that a decoder record reads. Resources
// drives the builder library to make the dictionary, lexicon and two language-model blobs, keeps
// them as members, and maps the language models into views. Its assign then points a record at all
// of them. Nothing is copied out of a blob when it is mapped, so the blobs must outlive every
// record and view made from them.
constexpr int32_t kNullPointer = 517;
constexpr int32_t kShortBlob = 7;
constexpr int32_t kBadModel = 1281;

// Here k counts int32 header fields, whereas the offsets given to at are bytes from the start of
// the blob.
int32_t head(const void* blob, int32_t k) { return trvd::rd<int32_t>(blob, k); }

template <class T>
const T* at(const void* blob, int64_t offset) {
  return reinterpret_cast<const T*>(static_cast<const unsigned char*>(blob) + offset);
}

}  // namespace

// Both checks come before the first write, so a refused blob leaves the record as it was.
int32_t assign_dict(trvd_inst* r, const void* blob, int32_t size) {
  if (!r || !blob) return kNullPointer;
  if (size < 4 * trvd::DDH_COUNT) return kShortBlob;
  // Held in 64 bits so that the size sum below cannot overflow on large header counts.
  const int64_t W = head(blob, trvd::DDH_WORD_COUNT), P = head(blob, trvd::DDH_PRN_COUNT);
  const int64_t names = head(blob, trvd::DDH_NAME_SIZE);
  // A pronunciation takes 16 bytes and a word 12: with 10 pronunciations, 8 words and 50 name
  // bytes the blob needs at least 160 + 96 + 50 = 306 bytes.
  if (size < P * 16 + W * 12 + names) return kShortBlob;
  r->m_nPrnNum = static_cast<int32_t>(P);
  r->m_nWordNum = static_cast<int32_t>(W);
  r->m_nNamePoolSize = static_cast<int32_t>(names);
  r->m_pPrnInfo = at<trvd::WordPrnInfo>(blob, head(blob, trvd::DDH_PRN_OFF));
  r->m_pWordInfo = at<trvd::WordInfo>(blob, head(blob, trvd::DDH_WORD_OFF));
  r->m_pcWordNamePool = at<char>(blob, head(blob, trvd::DDH_NAME_OFF));
  // The header gives this table in bytes and its entries are int16, so 80 bytes make 40 contexts.
  r->m_nRightCtxNum = head(blob, trvd::DDH_FIRST_SIZE) / 2;
  r->m_pRightCtx = at<int16_t>(blob, head(blob, trvd::DDH_FIRST_OFF));
  return 0;
}

// Every table pointer is the blob start plus a byte offset from the header. m_nSilNodeNum is the
// only silence count stored; the back silence tables get none of their own.
int32_t assign_lexnet(trvd_inst* r, const void* blob) {
  if (!r || !blob) return kNullPointer;
  r->m_nNodeNum = head(blob, trvd::LH_NODE_COUNT);
  r->m_pNodes = at<trvd::LexNode>(blob, head(blob, trvd::LH_NODE_OFF));
  r->m_nSilNodeNum = head(blob, trvd::LH_SIL_NODES);
  r->m_pSilNodes = at<trvd::LexNode>(blob, head(blob, trvd::LH_FSIL_NODE_OFF));
  r->m_pSilSucc = at<int32_t>(blob, head(blob, trvd::LH_FSIL_TARGET_OFF));
  r->m_pSilCost = at<int16_t>(blob, head(blob, trvd::LH_FSIL_COST_OFF));
  r->m_nLaNodeNum = head(blob, trvd::LH_LA_COUNT);
  r->m_pLaNodes = at<trvd::LaNode>(blob, head(blob, trvd::LH_LA_OFF));
  r->m_pBackSilNodes = at<trvd::LexNode>(blob, head(blob, trvd::LH_BSIL_NODE_OFF));
  r->m_pBackSilSucc = at<int32_t>(blob, head(blob, trvd::LH_BSIL_TARGET_OFF));
  r->m_pBackSilCost = at<int16_t>(blob, head(blob, trvd::LH_BSIL_COST_OFF));
  return 0;
}

// Walks the blob as a run of int32 values: type, uni_num, the unigram tables, then the bigram and
// trigram parts the type calls for, and last the word count. The result is built in a local and
// copied out only on success, so a failure leaves *out untouched. The tables point into the blob;
// the const_casts only fit the field types, and nothing here writes through them.
int32_t build_lm_info(const void* blob, int32_t size, trvd::LmInfo* out) {
  if (!blob || !out || size <= 0) return kNullPointer;
  if (size % 4 != 0 || size < 12) return kBadModel;
  const auto* v = static_cast<const int32_t*>(blob);
  const int64_t n = size / 4;
  trvd::LmInfo info{};
  info.lm_type = v[0];
  if (info.lm_type < 1 || info.lm_type > 3) return kBadModel;
  info.uni_num = v[1];
  // The word count sizes the first tables but is stored last, so it has to be fetched from the end
  // before the walk starts.
  const int64_t W = v[n - 1];
  if (W < 0) return kBadModel;
  int64_t pos = 2;
  // Hands out the next count values and moves on. A table running past the end yields null, yet
  // pos still advances, so the closing length test refuses the blob and no null table reaches the
  // caller.
  auto take = [&](int64_t count) -> const int32_t* {
    const int32_t* p = pos + count <= n ? v + pos : nullptr;
    pos += count;
    return p;
  };
  // Reads a table length from the stream. At the end of the blob the field becomes -1, which fails
  // in the same way as a negative length.
  auto count = [&](int32_t* field) {
    *field = pos < n ? v[pos] : -1;
    ++pos;
    return *field >= 0;
  };
  info.word_num = static_cast<int32_t>(W);
  info.uni_prob = const_cast<int32_t*>(take(W));
  info.uni_bow = const_cast<int32_t*>(take(W));
  if (info.lm_type >= 2) {
    if (!count(&info.bi_num)) return kBadModel;
    // One start more than there are words, so that the successors of word w can be bounded by
    // entries w and w + 1.
    info.bi_start = const_cast<int32_t*>(take(W + 1));
    info.bi_w2 = const_cast<int32_t*>(take(info.bi_num));
    info.bi_prob = const_cast<int32_t*>(take(info.bi_num));
    info.bi_bow = const_cast<int32_t*>(take(info.bi_num));
    // The trigram level shares the bigram tables under second names; no further data is consumed.
    info.tri_bi_start = info.bi_start;
    info.tri_w2_list = info.bi_w2;
  }
  if (info.lm_type == 3) {
    if (!count(&info.tri_num)) return kBadModel;
    info.tri_start = const_cast<int32_t*>(take(int64_t{info.bi_num} + 1));
    info.tri_w3 = const_cast<int32_t*>(take(info.tri_num));
    info.tri_prob = const_cast<int32_t*>(take(info.tri_num));
  }
  // The walk must stop exactly on the final word count. For type 2 with 3 words and 4 bigrams, pos
  // ends at 2 + 6 + 1 + 4 + 12 = 25, so n must be 26, a blob of 104 bytes.
  if (pos + 1 != n || v[pos] != W) return kBadModel;
  *out = info;
  return 0;
}

namespace {

// The eight fields both views begin with.
template <class View>
int32_t fill_bigram_part(const trvd::LmInfo& info, View* out) {
  // Type 0 is what a value-initialised LmInfo holds, so an info that was never filled is refused.
  if (info.lm_type < 1) return -1;
  out->word_num = info.word_num;
  out->uni_prob = info.uni_prob;
  out->uni_bow = info.uni_bow;
  // For a unigram model the bigram fields of the view are not written and keep what they held
  // before.
  if (info.lm_type >= 2) {
    out->bi_num = info.bi_num;
    out->bi_start = info.bi_start;
    out->bi_w2 = info.bi_w2;
    out->bi_prob = info.bi_prob;
    out->bi_bow = info.bi_bow;
  }
  return 0;
}

}  // namespace

int32_t bigram_view(const trvd::LmInfo& info, trvd::LmBigramView* out) { return fill_bigram_part(info, out); }

int32_t trigram_view(const trvd::LmInfo& info, trvd::LmTrigramView* out) {
  if (fill_bigram_part(info, out) != 0) return -1;
  // A lower-order model still succeeds here, with the trigram fields left as they were.
  if (info.lm_type == 3) {
    out->tri_num = info.tri_num;
    out->tri_bi_start = info.tri_bi_start;
    out->tri_w2_list = info.tri_w2_list;
    out->tri_start = info.tri_start;
    out->tri_w3 = info.tri_w3;
    out->tri_prob = info.tri_prob;
  }
  return 0;
}

namespace {

// The nine procedures of libTrellisres.so, bound by name.
struct Builder {
  HMODULE lib = nullptr;
  TrellisResInitializeFn init = nullptr;
  TrellisResUninitializeFn uninit = nullptr;
  TrellisResReadFn read = nullptr;
  TrellisResGetSizeFn get_size = nullptr;
  TrellisResWriteFn write = nullptr;
  TrellisResLoadAcModeFn load_ac = nullptr;

  explicit Builder(const std::string& bin_dir) {
    lib = LoadLibrary((bin_dir + "/Trellisres.dll").c_str());
    if (!lib) return;
    init = reinterpret_cast<TrellisResInitializeFn>(GetProcAddress(lib, "TrellisResInitialize"));
    uninit = reinterpret_cast<TrellisResUninitializeFn>(GetProcAddress(lib, "TrellisResUninitialize"));
    read = reinterpret_cast<TrellisResReadFn>(GetProcAddress(lib, "TrellisResRead"));
    get_size = reinterpret_cast<TrellisResGetSizeFn>(GetProcAddress(lib, "TrellisResGetSize"));
    write = reinterpret_cast<TrellisResWriteFn>(GetProcAddress(lib, "TrellisResWrite"));
    load_ac = reinterpret_cast<TrellisResLoadAcModeFn>(GetProcAddress(lib, "TrellisResLoadAcMode"));
  }
  ~Builder() {
    if (lib) FreeLibrary(lib);
  }
  // A failed load or a missing symbol leaves null pointers, so this must hold before any procedure
  // is called.
  bool ok() const { return init && uninit && read && get_size && write && load_ac; }

  // Asks for the size first, then has the library fill a buffer of that length. An empty result
  // counts as failure.
  bool blob(ResInst* h, int32_t type, std::vector<uint8_t>* out) {
    int32_t size = 0;
    if (get_size(h, type, &size) != 0 || size <= 0) return false;
    out->assign(static_cast<std::size_t>(size), 0);
    return write(h, type, out->data(), &size) == 0;
  }
};

// A text in a temporary file for the length of a scope.
class TempText {
 public:
  explicit TempText(const std::string& text) {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/trvd_testkit_XXXXXX";
    // mkstemp replaces the X characters in place, so path_ becomes the real file name.
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) {
      // Clearing the path keeps the destructor from unlinking a file that was not created.
      path_.clear();
      return;
    }
    // A short write counts as failure; the file is still removed at the end of the scope.
    ok_ = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
  }
  ~TempText() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace

// dict_text is the text itself, while the two arpa arguments go to the library as file paths. The
// first failing step sets error_ and skips the rest.
Resources::Resources(const std::string& bin_dir, std::vector<uint8_t> ac_blob, const std::string& dict_text,
                     const std::string& forward_arpa, const std::string& backward_arpa)
    : ac_blob_(std::move(ac_blob)) {
  Builder b(bin_dir);
  if (!b.ok()) {
    error_ = "cannot bind libTrellisres.so in " + bin_dir;
    return;
  }
  // Given the member's bytes, not the parameter's, so anything ac_ or phones_ keeps into them
  // lives as long as this object.
  if (b.load_ac(ac_blob_.data(), static_cast<int32_t>(ac_blob_.size()), &ac_, &phones_) != 0) {
    error_ = "acoustic model not relocated";
    return;
  }
  ResInst* h = nullptr;
  if (b.init(&h, &ac_, &phones_) != 0) {
    error_ = "TrellisResInitialize failed";
    return;
  }
  const TempText dict_file(dict_text);
  if (!dict_file.ok() || b.read(h, 1, dict_file.path().c_str()) != 0) {
    error_ = "dictionary text not read";
  } else if (b.read(h, 4, "") != 0) {
    error_ = "lexicon tree not built";
  } else if (!b.blob(h, 1, &dict_) || !b.blob(h, 4, &lex_)) {
    error_ = "dictionary or lexicon blob not written";
  } else if (b.read(h, 3, forward_arpa.c_str()) != 0 || !b.blob(h, 2, &fwd_)) {
    error_ = "forward language model not built";
  } else if (b.read(h, 3, backward_arpa.c_str()) != 0 || !b.blob(h, 2, &bwd_)) {
    error_ = "backward language model not built";
  } else if (build_lm_info(fwd_.data(), static_cast<int32_t>(fwd_.size()), &fwd_info_) != 0 ||
             build_lm_info(bwd_.data(), static_cast<int32_t>(bwd_.size()), &bwd_info_) != 0 ||
             bigram_view(fwd_info_, &fwd_view_) != 0 || trigram_view(bwd_info_, &bwd_view_) != 0) {
    error_ = "language-model blob not mapped";
  }
  // Reached after success and after any failure past init, and before b unloads the library in its
  // destructor.
  b.uninit(&h);
}

Resources::~Resources() = default;

// Meant for a fully built object, since the results of the two assign calls are dropped. The
// record borrows from the members and must not be used after this object is gone.
void Resources::assign(trvd_inst* r) {
  r->m_pAcModel = &ac_;
  r->m_pAcModelPhone = &phones_;
  assign_dict(r, dict_.data(), static_cast<int32_t>(dict_.size()));
  assign_lexnet(r, lex_.data());
  r->m_pForwardLm = &fwd_view_;
  r->m_pBackwardLm = &bwd_view_;
}

int32_t Resources::word_id(std::string_view name) const {
  // The sentence marks have fixed ids and are answered without searching the dictionary.
  if (name == "<s>") return trvd::WORD_SENT_START;
  if (name == "</s>") return trvd::WORD_SENT_END;
  const int32_t W = head(dict_.data(), trvd::DDH_WORD_COUNT);
  const void* words = dict_.data() + head(dict_.data(), trvd::DDH_WORD_OFF);
  const char* pool = reinterpret_cast<const char*>(dict_.data()) + head(dict_.data(), trvd::DDH_NAME_OFF);
  for (int32_t w = 0; w < W; ++w) {
    const auto info = trvd::rd<trvd::WordInfo>(words, w);
    // Names are compared by stored length, so the pool needs no terminators. The first match wins,
    // and an unknown name gives -1.
    if (std::string_view(pool + info.name_offset, info.name_len) == name) return w;
  }
  return -1;
}

}  // namespace trvd_testkit
