// libTrellisres.so as its users meet it: loaded by name from the engine home's bin folder, its
// nine procedures bound by name.
#include "engine/trellis/trellisres_api.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/trellis/res_inst.h"
#include "tests/engine/trellis/testutil/trellis_fixture.h"
#include "platform/win/module.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The entry points, filled once per suite by name; a pointer stays null if the library lacks that
// export.
struct Api {
  HMODULE lib = nullptr;
  TrellisResInitializeFn init = nullptr;
  TrellisResUninitializeFn uninit = nullptr;
  TrellisResReadFn read = nullptr;
  TrellisResLoadFn load = nullptr;
  TrellisResGetSizeFn get_size = nullptr;
  TrellisResWriteFn write = nullptr;
  TrellisResAppendWordFn append = nullptr;
  TrellisResFinishAppendingFn finish = nullptr;
  TrellisResLoadAcModeFn load_ac = nullptr;
};

// Stores null for an unknown name instead of failing, so the export test can report on the
// pointers itself.
template <class F>
void bind(HMODULE lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(GetProcAddress(lib, name));
}

// The library, its entry points and the acoustic blob are shared by the suite, while each test
// maps the blob into its own ac_ and ph_ and makes handles from them. Tests get handles through
// handle(), so that TearDown can release them.
class TrellisresApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    api_.lib = LoadLibrary(VEK_ENGINE_HOME "/bin/Trellisres.dll");
    ASSERT_NE(api_.lib, nullptr);
    bind(api_.lib, "TrellisResInitialize", &api_.init);
    bind(api_.lib, "TrellisResUninitialize", &api_.uninit);
    bind(api_.lib, "TrellisResRead", &api_.read);
    bind(api_.lib, "TrellisResLoad", &api_.load);
    bind(api_.lib, "TrellisResGetSize", &api_.get_size);
    bind(api_.lib, "TrellisResWrite", &api_.write);
    bind(api_.lib, "TrellisResAppendWord", &api_.append);
    bind(api_.lib, "TrellisResFinishAppending", &api_.finish);
    bind(api_.lib, "TrellisResLoadAcMode", &api_.load_ac);
    desc_ = new std::string(trellis_fixture::cmu_desc());
    acblob::Model m;
    std::string error;
    ASSERT_TRUE(acblob::parse_desc(*desc_, &m, &error)) << error;
    blob_ = new std::vector<uint8_t>(acblob::write_blob(m));
  }
  static void TearDownTestSuite() {
    // The check covers a failed LoadLibrary, after which the suite's set-up returns early and
    // leaves the blob and the text null as well.
    if (api_.lib) FreeLibrary(api_.lib);
    delete blob_;
    delete desc_;
  }
  void SetUp() override {
    // Stops a test here when the export was not bound, since the next line would call through a
    // null pointer.
    ASSERT_NE(api_.load_ac, nullptr);
    ASSERT_EQ(api_.load_ac(blob_->data(), static_cast<int32_t>(blob_->size()), &ac_, &ph_), 0);
  }
  void TearDown() override {
    // Iterates by reference because uninit takes the address of the handle. TearDown runs before
    // the members are destroyed, so ac_ and ph_ outlive the handles made from them.
    for (ResInst*& h : handles_) EXPECT_EQ(api_.uninit(&h), 0);
  }

  ResInst* handle() {
    ResInst* h = nullptr;
    // EXPECT, not ASSERT: a fatal assertion returns void and would not compile in a function that
    // returns a value. A null handle may still enter the list, as uninit answers 0 for it.
    EXPECT_EQ(api_.init(&h, &ac_, &ph_), 0);
    handles_.push_back(h);
    return h;
  }
  std::string file(const std::string& name, const std::string& text) {
    testutil::WriteText(dir_ / name, text);
    return dir_ / name;
  }
  // Asks for the size first, then writes into a buffer of exactly that length; size goes in with
  // that length and must come back unchanged.
  std::vector<uint8_t> blob(ResInst* h, int32_t type) {
    int32_t size = 0;
    EXPECT_EQ(api_.get_size(h, type, &size), 0) << type;
    std::vector<uint8_t> b(size);
    EXPECT_EQ(api_.write(h, type, b.data(), &size), 0) << type;
    EXPECT_EQ(size, static_cast<int32_t>(b.size()));
    return b;
  }
  // Returns the code unchecked, so tests can expect refusals as well as success.
  int32_t load(ResInst* h, int32_t type, const std::vector<uint8_t>& b) {
    return api_.load(h, type, b.data(), static_cast<int32_t>(b.size()));
  }
  void append_new_words(ResInst* h) {
    for (const auto& w : trellis_fixture::new_words()) {
      // Pronunciations are passed as consecutive 768-byte slots plus their count: "garage" has
      // two, hence 1536 bytes and a count of 2.
      const std::vector<char> slots = trellis_fixture::slots_of(w);
      uint8_t added = 0;
      ASSERT_EQ(api_.append(h, w.word, slots.data(), static_cast<int32_t>(w.prns.size()), &added), 0) << w.word;
      EXPECT_EQ(added, 1);
    }
    // One finish closes the whole batch of words, not one per word.
    ASSERT_EQ(api_.finish(h), 0);
  }

  static Api api_;
  static std::string* desc_;
  static std::vector<uint8_t>* blob_;
  trvd::AcModel ac_{};
  trvd::AcPhoneTable ph_{};
  std::vector<ResInst*> handles_;
  testutil::ScratchDir dir_{"/tmp/trellisres_XXXXXX"};
};
Api TrellisresApi::api_;
std::string* TrellisresApi::desc_ = nullptr;
std::vector<uint8_t>* TrellisresApi::blob_ = nullptr;

TEST_F(TrellisresApi, ExportsTheNineProceduresOnly) {
  for (void* f : {reinterpret_cast<void*>(api_.init), reinterpret_cast<void*>(api_.uninit),
                  reinterpret_cast<void*>(api_.read), reinterpret_cast<void*>(api_.load),
                  reinterpret_cast<void*>(api_.get_size), reinterpret_cast<void*>(api_.write),
                  reinterpret_cast<void*>(api_.append), reinterpret_cast<void*>(api_.finish),
                  reinterpret_cast<void*>(api_.load_ac)}) {
    EXPECT_NE(f, nullptr);
  }
  EXPECT_EQ(GetProcAddress(api_.lib, "_ZN10trellisres12load_ac_modeEPKviPN4trvd7AcModelEPNS2_12AcPhoneTableE"), nullptr);
  EXPECT_EQ(GetProcAddress(api_.lib, "_ZN10trellisres6LmDict16LoadFromTextFileEPKc"), nullptr);
}

TEST_F(TrellisresApi, CallsOutOfOrder) {
  ResInst* h = handle();
  // 1234 here and 7 below are marker values: finding them unchanged later shows that a call left
  // its output alone.
  int32_t size = 1234;
  uint8_t added = 7;
  // This file is never created. Getting 1027 (0x403) for it, not the 769 seen at the end of the
  // test, shows that the dictionary is checked before the file is opened.
  const std::string none = (dir_ / "none.arpa");
  // Steps that need the dictionary refuse without touching their input.
  EXPECT_EQ(api_.read(h, 2, none.c_str()), 1027);
  EXPECT_EQ(api_.read(h, 3, "\\data\\"), 1027);
  EXPECT_EQ(api_.read(h, 4, nullptr), 1027);
  EXPECT_EQ(api_.load(h, 2, blob_->data(), 8), 1027);
  EXPECT_EQ(api_.load(h, 4, blob_->data(), 8), 1027);
  CaptureStdout();
  EXPECT_EQ(api_.append(h, "cat", "K AE T", 1, &added), 1027);
  EXPECT_EQ(api_.finish(h), 1027);
  const std::string printed = GetCapturedStdout();
  EXPECT_NE(printed.find("TrellisResAppendWord dict res and lexicon tree res is Null! ERR[0x403]"), std::string::npos);
  EXPECT_NE(printed.find("TrellisResFinishAppending dict res and lexicon tree res is Null! ERR[0x403]"),
            std::string::npos);
  EXPECT_EQ(added, 7);

  ASSERT_EQ(api_.read(h, 0, file("d.txt", trellis_fixture::dict50()).c_str()), 0);
  const std::vector<uint8_t> dict = blob(h, 0);
  EXPECT_EQ(load(h, 1, dict), 4);  // the decoder form does not load, even a valid blob
  EXPECT_EQ(load(h, 1, blob(h, 1)), 4);
  // Type 3 is a source for read only: size, write and load answer 0 for it and do nothing, so size
  // keeps 1234 and the null buffer is harmless. The unknown type 5 is accepted in the same way.
  EXPECT_EQ(api_.get_size(h, 3, &size), 0);
  EXPECT_EQ(size, 1234);
  EXPECT_EQ(api_.get_size(h, 5, &size), 0);
  EXPECT_EQ(api_.write(h, 3, nullptr, &size), 0);
  EXPECT_EQ(api_.read(h, 5, "x"), 0);
  EXPECT_EQ(api_.load(h, 3, dict.data(), 4), 0);

  // A failed read clears its flag: the next steps need the dictionary again.
  CaptureStdout();
  // A word without a pronunciation makes the text invalid.
  EXPECT_EQ(api_.read(h, 0, file("bad.txt", "cat\n").c_str()), -1);
  GetCapturedStdout();
  EXPECT_EQ(api_.read(h, 2, none.c_str()), 1027);
  EXPECT_EQ(load(h, 0, dict), 0);
  CaptureStdout();
  // The same call as before the reload now gets past the dictionary check and fails on the missing
  // file instead.
  EXPECT_EQ(api_.read(h, 2, none.c_str()), 769);
  GetCapturedStdout();
}

// Separates three refusals: 2 for a null handle, 514 (0x202) for a handle without its resources,
// and 515 (0x203) for a null argument on a complete one. Only uninit accepts null, both as the
// address and as the handle.
TEST_F(TrellisresApi, NullAndIncompleteHandles) {
  int32_t size = 0;
  uint8_t added = 0;
  EXPECT_EQ(api_.read(nullptr, 0, "x"), 2);
  EXPECT_EQ(api_.load(nullptr, 0, "x", 1), 2);
  EXPECT_EQ(api_.get_size(nullptr, 0, &size), 2);
  EXPECT_EQ(api_.write(nullptr, 0, &added, &size), 2);
  EXPECT_EQ(api_.append(nullptr, "x", "x", 1, &added), 2);
  EXPECT_EQ(api_.finish(nullptr), 2);
  ResInst* none = nullptr;
  EXPECT_EQ(api_.uninit(&none), 0);
  EXPECT_EQ(api_.uninit(nullptr), 0);
  CaptureStdout();
  EXPECT_EQ(api_.init(&none, nullptr, &ph_), 515);
  EXPECT_EQ(api_.init(&none, &ac_, nullptr), 515);
  EXPECT_NE(GetCapturedStdout().find("TrellisResInitialize pAcRes, pAcPhRes is Null! ERR[0x203]"), std::string::npos);
  EXPECT_EQ(none, nullptr);
  // Built directly, not by init, so it stays out of handles_ and is never passed to uninit.
  ResInst partial;  // no acoustic model, no resources
  EXPECT_EQ(api_.read(&partial, 0, "x"), 514);
  EXPECT_EQ(api_.finish(&partial), 514);
  ResInst* h = handle();
  EXPECT_EQ(api_.get_size(h, 0, nullptr), 515);
  EXPECT_EQ(api_.write(h, 0, &added, nullptr), 515);
}

TEST_F(TrellisresApi, AcModeOfSizeZeroWritesNothing) {
  trvd::AcModel ac{};
  trvd::AcPhoneTable ph{};
  // Fills both outputs with a pattern, so that any write by a refused call would show up in the
  // comparisons below.
  std::memset(&ac, 0x33, sizeof ac);
  std::memset(&ph, 0x33, sizeof ph);
  const trvd::AcModel ac0 = ac;
  // Zero and negative sizes give 1026 (0x402), whereas a null blob with a positive size gives 515.
  EXPECT_EQ(api_.load_ac(blob_->data(), 0, &ac, &ph), 1026);
  EXPECT_EQ(api_.load_ac(blob_->data(), -5, &ac, &ph), 1026);
  EXPECT_EQ(api_.load_ac(nullptr, 100, &ac, &ph), 515);
  EXPECT_EQ(std::memcmp(&ac, &ac0, sizeof ac), 0);
  EXPECT_EQ(ph.phone_count, 0x33333333);
}

TEST_F(TrellisresApi, EndToEnd) {
  ASSERT_EQ(ph_.phone_count, 40);
  const std::string dict_path = file("dict.txt", trellis_fixture::dict50());
  const std::string arpa = trellis_fixture::trigram_arpa();
  const std::string arpa_path = file("lm.arpa", arpa);

  // Built from the texts: the ARPA model from a file and from memory gives one blob.
  ResInst* a = handle();
  ASSERT_EQ(api_.read(a, 0, dict_path.c_str()), 0);
  ASSERT_EQ(api_.read(a, 2, arpa_path.c_str()), 0);
  const std::vector<uint8_t> lm = blob(a, 2);
  // Type 3 takes the ARPA text itself where type 2 takes a path; both fill the model that is
  // written out as type 2.
  ASSERT_EQ(api_.read(a, 3, arpa.c_str()), 0);
  EXPECT_EQ(blob(a, 2), lm);
  // Type 4 builds the tree from the loaded dictionary and does not use its text argument; handle c
  // passes null for it.
  ASSERT_EQ(api_.read(a, 4, "ignored"), 0);
  const std::vector<uint8_t> full = blob(a, 0), dec = blob(a, 1), tree = blob(a, 4);
  // The word count: the 50 distinct words of the text plus five entries that the text does not
  // list.
  EXPECT_EQ(trvd::rd<int32_t>(full.data(), 0), 55);
  EXPECT_EQ(trvd::rd<int32_t>(tree.data(), 4), 5);  // three sil states, entry and exit

  // A fresh handle loads the blobs and writes the same bytes.
  ResInst* b = handle();
  // The dictionary has to come first, because loading types 2 and 4 without it returns 1027.
  ASSERT_EQ(load(b, 0, full), 0);
  ASSERT_EQ(load(b, 2, lm), 0);
  ASSERT_EQ(load(b, 4, tree), 0);
  EXPECT_EQ(blob(b, 0), full);
  EXPECT_EQ(blob(b, 1), dec);
  EXPECT_EQ(blob(b, 2), lm);
  EXPECT_EQ(blob(b, 4), tree);

  // Three words appended and finished, on the built and on the loaded handle, equal the blobs
  // of the extended text.
  ResInst* c = handle();
  // The reference: the new words follow the old ones in the text, in the same order in which
  // append_new_words adds them, so the blobs can match byte for byte.
  ASSERT_EQ(api_.read(c, 0, file("ext.txt", trellis_fixture::dict50() + trellis_fixture::new_words_text()).c_str()), 0);
  ASSERT_EQ(api_.read(c, 4, nullptr), 0);
  for (ResInst* h : {a, b}) {
    append_new_words(h);
    EXPECT_EQ(blob(h, 0), blob(c, 0));
    EXPECT_EQ(blob(h, 1), blob(c, 1));
    EXPECT_EQ(blob(h, 4), blob(c, 4));
    // Starts at 1 so that the 0 expected below must have been written by the call. Repeating
    // "garage" with its two known pronunciations is no error, it just adds nothing, and finishing
    // after it succeeds too.
    uint8_t added = 1;
    const std::vector<char> again = trellis_fixture::slots_of(trellis_fixture::new_words()[1]);
    EXPECT_EQ(api_.append(h, "garage", again.data(), 2, &added), 0);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(api_.finish(h), 0);
  }
}

}  // namespace
