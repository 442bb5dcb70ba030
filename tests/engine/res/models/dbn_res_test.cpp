#include "engine/res/models/dbn_res.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "tests/engine/res/models/testutil/models_fixture.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tools/netblob/netblob.h"

namespace {

using sres::test::read_file;
using sres::test::temp_folder;
using sres::test::write_file;

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 13 + 1);
  return s;
}

std::int32_t word_at(const std::string& bytes, std::size_t off) {
  std::int32_t v;
  std::memcpy(&v, bytes.data() + off, 4);
  return v;
}

// A folder with a data file, the two id files and a text resource naming them.
struct text_fixture {
  temp_folder dir;
  std::string text;
  text_fixture(const std::string& data, const std::vector<std::string>& head, const std::string& trvd,
               const std::string& dbn, int res_type = 27) {
    write_file(dir.file("w.dat"), data);
    write_file(dir.file("trvd.txt"), trvd);
    write_file(dir.file("dbn.txt"), dbn);
    std::vector<std::string> lines = head;
    lines.push_back("data_file = " + dir.file("w.dat"));
    lines.push_back("trvd_id_file = " + dir.file("trvd.txt"));
    lines.push_back("dbn_id_file = " + dir.file("dbn.txt"));
    write_file(dir.file("w.txt"), netblob::weight_res_text("weights", res_type, lines));
  }
  std::string path() const { return dir.file("w.txt"); }
};

const std::string k_trvd = netblob::trvd_id_text({"aa", "bb", "cc"});
const std::string k_dbn = netblob::dbn_id_text({{"bb", 7, 0.5f}, {"aa", 0x10005, 1.5f}, {"cc", 2, -2.0f}});

TEST(WeightRes, HeadKeyLookup) {
  temp_folder dir;
  write_file(dir.file("k.txt"),
             "fea_dim = 1\n[HEAD]\n# fea_dim = 2\n; fea_dim = 3\n// fea_dim = 4\n\n  window_size = 0x20  \n"
             "a = b = c\nFea_dim = 5\nlonely\n[data]\nfea_dim = 6\n");
  std::FILE* f = std::fopen(dir.file("k.txt").c_str(), "r");
  ASSERT_NE(f, nullptr);
  const struct {
    const char* key;
    int rc;
    const char* value;
  } cases[] = {{"fea_dim", 0, "6"},  // the search runs past later sections; keys are case-sensitive
               {"window_size", 0, "0x20"},
               {"a", 0, "b"},
               {"lonely", -1, ""},
               {"Fea_dim", 0, "5"},
               {"absent", -1, ""}};
  for (const auto& c : cases) {
    std::string v;
    EXPECT_EQ(sres::read_head_key(f, c.key, &v), c.rc) << c.key;
    if (c.rc == 0) EXPECT_EQ(v, c.value) << c.key;
  }
  std::fclose(f);
  write_file(dir.file("nohead.txt"), "fea_dim = 1\n");
  f = std::fopen(dir.file("nohead.txt").c_str(), "r");
  std::string v;
  EXPECT_EQ(sres::read_head_key(f, "fea_dim", &v), -1);
  std::fclose(f);
}

TEST(WeightRes, TextKeysDefaultsAndGettersPerType) {
  const std::vector<std::string> head = {"fea_dim = 40",    "hidden_size = 0x10", "output_size = 3",
                                         "window_size = 010", "use_type = 2",      "task_delay = 5",
                                         "task_step = junk"};
  text_fixture fx(pattern(100), head, k_trvd, k_dbn);
  struct expect {
    std::int32_t hidden, mutil, delay, step, use;
  };
  const struct {
    const char* what;
    std::function<sres::weight_res*()> make;
    expect e;
  } cases[] = {
      {"dbn_res", [] { return new sres::dbn_res; }, {16, 1, 0, 0, 3}},
      {"online_seqnet_res", [] { return new sres::online_seqnet_res; }, {0, 0, 5, 0, 2}},
      {"seqnet_res_gpu", [] { return new sres::seqnet_res_gpu; }, {0, 0, 5, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<sres::weight_res> r(c.make());
    ASSERT_EQ(r->LoadFromTextFile(fx.path().c_str(), true), 0);
    EXPECT_TRUE(r->data_loaded());
    EXPECT_FALSE(r->mapped());
    EXPECT_EQ(r->get_fea_dim(), 40);
    EXPECT_EQ(r->get_output_size(), 3);
    EXPECT_EQ(r->get_window_size(), 8);
    EXPECT_EQ(r->get_hidden_size(), c.e.hidden);
    EXPECT_EQ(r->get_mutil_frame(), c.e.mutil);
    EXPECT_EQ(r->get_task_delay(), c.e.delay);
    EXPECT_EQ(r->get_task_step(), c.e.step);
    EXPECT_EQ(r->get_use_type(), c.e.use);
    // The id map follows the trvd names; ids are cut to 16 bits; values in dbn file order.
    ASSERT_EQ(r->get_id_count(), 3);
    const std::int16_t ids[3] = {5, 7, 2};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r->get_id_map()[i], ids[i]) << i;
    EXPECT_FLOAT_EQ(r->get_values()[0], 0.5f);
    EXPECT_FLOAT_EQ(r->get_values()[2], -2.0f);
    if (std::string(c.what) == "online_seqnet_res") {
      // The data is the holder; bytes that are no weight blob leave it empty.
      const auto* h = static_cast<const sres::nnblob::network_holder*>(r->get_data());
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->record, nullptr);
      EXPECT_EQ(h->kind, 0);
      EXPECT_EQ(r->get_data_size(), static_cast<std::int32_t>(sizeof(sres::nnblob::network_holder)));
    } else {
      ASSERT_NE(r->get_data(), nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r->get_data()) % 16, 0u);
      EXPECT_EQ(std::string(static_cast<const char*>(r->get_data()), 100), pattern(100));
      EXPECT_EQ(r->get_data_size(), 100);
    }
    void* intf = nullptr;
    ASSERT_EQ(r->query_if(nullptr, &intf), 0);
    EXPECT_EQ(static_cast<sres::dbn_res_i*>(intf)->get_fea_dim(), 40);
    // The recurrent heads keep their text areas at 392 and 456, the deep head at 396 and 460.
    const std::ptrdiff_t text_1 = static_cast<unsigned char*>(r->head_text_1()) - r->head()->record();
    EXPECT_EQ(text_1, std::string(c.what) == "dbn_res" ? 396 : 392);
  }

  // mutil_frame: absent reads 1; 0 or negative also read back 1 through the interface.
  for (const char* line : {"mutil_frame = 0", "mutil_frame = -3", "mutil_frame = 4"}) {
    text_fixture m(pattern(8), {line, "output_size = 3"}, k_trvd, k_dbn);
    sres::dbn_res r;
    ASSERT_EQ(r.LoadFromTextFile(m.path().c_str(), true), 0);
    EXPECT_EQ(r.get_mutil_frame(), std::string(line) == "mutil_frame = 4" ? 4 : 1) << line;
  }
}

TEST(WeightRes, IdFiles) {
  const struct {
    const char* what;
    std::string trvd, dbn;
    int rc;
    std::vector<std::int16_t> ids;
    const char* log;
  } cases[] = {
      {"indices 0, 1, 3", "aa 0\nbb 1\ncc 3\n", k_dbn, 770, {}, "dbn_res::read_id_map_file trvd file formate is error[cc 3]."},
      {"empty line between entries", "aa 0\n\n  \nbb 1\n", k_dbn, 0, {5, 7}, ""},
      {"three pieces in trvd", "aa 0 x\n", k_dbn, 770, {}, "trvd file formate is error[aa 0 x]."},
      {"name twice in dbn", k_trvd, "aa 1 0\nbb 2 0\naa 3 0\n", 770, {}, "dbn file formate is error[aa 3 0]."},
      {"two pieces in dbn", k_trvd, "aa 1\n", 770, {}, "dbn file formate is error[aa 1]."},
      {"more dbn lines than outputs", k_trvd, "aa 1 0\nbb 2 0\ncc 3 0\ndd 4 0\n", 770, {}, "error[dd 4 0]."},
      {"only some names", k_trvd, "cc 9 1.0\n", 0, {-1, -1, 9},
       "dbn_res::read_id_map_file Cannot find \"bb\" in dbn file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    text_fixture fx(pattern(8), {"output_size = 3"}, c.trvd, c.dbn);
    sres::dbn_res r;
    sres::test::captured_log log;
    ASSERT_EQ(r.LoadFromTextFile(fx.path().c_str(), true), c.rc);
    EXPECT_NE(log.text().find(c.log), std::string::npos) << log.text();
    if (c.rc != 0) {
      EXPECT_EQ(r.get_data(), nullptr);  // nothing of a failed load is kept
      EXPECT_EQ(r.get_id_map(), nullptr);
      continue;
    }
    ASSERT_EQ(r.get_id_count(), static_cast<std::int32_t>(c.ids.size()));
    for (std::size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(r.get_id_map()[i], c.ids[i]) << i;
  }

  // Id files that cannot be opened: the load goes on without id map or values, and a binary
  // saved from it has neither.
  text_fixture fx(pattern(8), {"output_size = 3"}, k_trvd, k_dbn);
  ::unlink(fx.dir.file("dbn.txt").c_str());
  sres::dbn_res r;
  ASSERT_EQ(r.LoadFromTextFile(fx.path().c_str(), true), 0);
  EXPECT_EQ(r.get_id_count(), 0);
  EXPECT_EQ(r.get_id_map(), nullptr);
  EXPECT_EQ(r.get_values(), nullptr);
  ASSERT_EQ(r.SaveToBinaryFile(fx.dir.file("w.bin").c_str(), true, false), 0);
  EXPECT_EQ(read_file(fx.dir.file("w.bin")).size(), 1024u + 8);
}

TEST(WeightRes, TextLoadRefusals) {
  temp_folder dir;
  write_file(dir.file("empty.dat"), "");
  write_file(dir.file("w.dat"), pattern(8));
  const std::string data = "data_file = " + dir.file("w.dat");
  const std::string ids = "trvd_id_file = t.txt";
  const std::string dbn = "dbn_id_file = d.txt";
  const struct {
    const char* what;
    std::vector<std::string> head;
    int rc;
    std::string log;
  } cases[] = {
      {"no data_file", {ids, dbn}, -1, "rnn_res::LoadFromTextFile | can't load rnn_res w. for get test_str"},
      {"no trvd_id_file", {data, dbn}, -1, "rnn_res::LoadFromTextFile can't get trvd_id_file name"},
      {"no dbn_id_file", {data, ids}, -1, "rnn_res::LoadFromTextFile can't get dbn_id_file name"},
      {"empty data file", {"data_file = " + dir.file("empty.dat"), ids, dbn}, static_cast<int>(0x80000000u),
       "feature_buffer<_Type>::test_load_data read file \"" + dir.file("empty.dat") + "\" is empty."},
      {"missing data file", {"data_file = " + dir.file("none.dat"), ids, dbn}, static_cast<int>(0x80000000u), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir.file("r.txt"), netblob::weight_res_text("w", 31, c.head));
    sres::online_seqnet_res r;
    sres::test::captured_log log;
    EXPECT_EQ(r.LoadFromTextFile(dir.file("r.txt").c_str(), true), c.rc);
    EXPECT_NE(log.text().find(c.log), std::string::npos) << log.text();
    EXPECT_FALSE(r.data_loaded());
    EXPECT_EQ(r.get_data(), nullptr);
  }
  sres::dbn_res r;
  EXPECT_EQ(r.LoadFromTextFile(dir.file("none.txt").c_str(), false), static_cast<int>(0x80000000u));
  EXPECT_EQ(r.LoadFromTextFile("", true), 6);
}

TEST(WeightRes, RelativeFilesAreTakenBelowTheEngineHome) {
  temp_folder home, elsewhere;
  write_file(home.file("w.dat"), pattern(16));
  write_file(home.file("trvd.txt"), k_trvd);
  write_file(home.file("dbn.txt"), k_dbn);
  write_file(elsewhere.file("w.dat"), pattern(32));  // what the current folder would give
  write_file(home.file("w.txt"), netblob::weight_res_text("w", 27, {"output_size = 3", "data_file = w.dat",
                                                                    "trvd_id_file = trvd.txt", "dbn_id_file = dbn.txt"}));
  sres::dbn_res r;
  {
    sres::test::home_elsewhere moved(home.file(""), elsewhere.file(""));
    ASSERT_TRUE(moved.moved());
    ASSERT_EQ(r.LoadFromTextFile(home.file("w.txt").c_str(), true), 0);
  }
  EXPECT_EQ(r.get_data_size(), 16);
  EXPECT_EQ(r.get_id_count(), 3);
}

// Text -> binary through the framework's load, then the binary mapped read-only.
TEST(WeightRes, BinaryFormRoundTripAndReadOnlyMapping) {
  text_fixture fx(pattern(100), {"fea_dim = 40", "output_size = 3", "window_size = 21"}, k_trvd, k_dbn);
  std::unique_ptr<sres::dbn_res> text(new sres::dbn_res);
  sres::sr_res_cfg cfg;
  cfg.set_file(fx.path().c_str());
  cfg.set_mode(sres::res_mode_binary);
  ASSERT_EQ(text->load(&cfg), 0);  // found to be text
  EXPECT_EQ(text->type(), 27);
  const std::string bin_path = fx.dir.file("w.bin");
  ASSERT_EQ(text->SaveToBinaryFile(bin_path.c_str(), true, false), 0);
  EXPECT_EQ(text->get_data(), nullptr);  // the save consumes the data
  EXPECT_EQ(text->get_id_map(), nullptr);

  const std::string bin = read_file(bin_path);
  ASSERT_EQ(bin.size(), 1024u + 100 + 3 * 2 + 3 * 4);
  EXPECT_EQ(word_at(bin, 380), 100);             // data_size
  EXPECT_EQ(word_at(bin, 384), 1024 + 100 + 4);  // reserved_size
  EXPECT_EQ(word_at(bin, 524), 3);               // id count
  EXPECT_EQ(word_at(bin, 540), 21);              // window_size

  ASSERT_EQ(::chmod(bin_path.c_str(), 0444), 0);
  sres::dbn_res r;
  sres::sr_res_cfg bcfg;
  bcfg.set_file(bin_path.c_str());
  bcfg.set_mode(sres::res_mode_binary);
  ASSERT_EQ(r.load(&bcfg), 0);
  ASSERT_TRUE(r.mapped());
  EXPECT_STREQ(r.name(), "weights");
  EXPECT_EQ(r.type(), 27);
  EXPECT_EQ(r.get_data_size(), 100);
  EXPECT_EQ(std::string(static_cast<const char*>(r.get_data()), 100), pattern(100));
  EXPECT_EQ(r.get_window_size(), 21);
  ASSERT_EQ(r.get_id_count(), 3);
  std::int16_t ids[3];
  float values[3];
  std::memcpy(ids, r.get_id_map(), sizeof ids);
  std::memcpy(values, r.get_values(), sizeof values);
  EXPECT_EQ(ids[0], 5);
  EXPECT_EQ(ids[1], 7);
  EXPECT_FLOAT_EQ(values[1], 1.5f);

  // Unloading keeps the views of the mapping; a save writes the same file again, also over the
  // mapped file itself.
  ASSERT_EQ(r.unload(), 0);
  EXPECT_NE(r.get_data(), nullptr);
  ASSERT_EQ(r.SaveToBinaryFile(fx.dir.file("again.bin").c_str(), true, false), 0);
  EXPECT_EQ(read_file(fx.dir.file("again.bin")), bin);
  ASSERT_EQ(::chmod(bin_path.c_str(), 0644), 0);
  ASSERT_EQ(r.SaveToBinaryFile(bin_path.c_str(), true, false), 0);
  EXPECT_EQ(read_file(bin_path), bin);
  EXPECT_EQ(std::string(static_cast<const char*>(r.get_data()), 100), pattern(100));
}

TEST(WeightRes, DamagedAndRefusedBinaries) {
  text_fixture fx(pattern(100), {"output_size = 3"}, k_trvd, k_dbn);
  sres::dbn_res text;
  ASSERT_EQ(text.LoadFromTextFile(fx.path().c_str(), true), 0);
  ASSERT_EQ(text.SaveToBinaryFile(fx.dir.file("w.bin").c_str(), true, false), 0);
  const std::string bin = read_file(fx.dir.file("w.bin"));

  auto with_word = [&](std::size_t off, std::int32_t v) {
    std::string b = bin;
    std::memcpy(&b[off], &v, 4);
    return b;
  };
  const struct {
    const char* what;
    std::string bytes;
    int rc;
  } cases[] = {
      {"values cut short", bin.substr(0, bin.size() - 1), 1290},
      {"data cut short", bin.substr(0, 1024 + 50), 1290},
      {"negative data size", with_word(380, -1), 1290},
      {"id count past the file", with_word(524, 1000), 1290},
      {"negative id count", with_word(524, -2), 1290},
      {"negative output size with ids", with_word(536, -1), 1290},
      {"no magic", std::string(1100, 'x'), 1290},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(fx.dir.file("bad.bin"), c.bytes);
    sres::dbn_res r;
    sres::test::captured_log log;
    EXPECT_EQ(r.LoadFromBinaryFile(fx.dir.file("bad.bin").c_str(), true), c.rc);
    if (std::string(c.what) != "no magic") EXPECT_NE(log.text().find(fx.dir.file("bad.bin") + " is damaged"), std::string::npos) << log.text();
    EXPECT_FALSE(r.mapped());
    EXPECT_EQ(r.get_data(), nullptr);
    EXPECT_FALSE(r.data_loaded());
  }

  // Id count 0: no id map or values even when bytes follow the data.
  write_file(fx.dir.file("noids.bin"), with_word(524, 0));
  sres::dbn_res r;
  ASSERT_EQ(r.LoadFromBinaryFile(fx.dir.file("noids.bin").c_str(), true), 0);
  EXPECT_EQ(r.get_id_map(), nullptr);
  EXPECT_EQ(r.get_values(), nullptr);

  sres::seqnet_res_gpu g;
  EXPECT_EQ(g.LoadFromBinaryFile(nullptr, true), 6);
  EXPECT_EQ(g.LoadFromBinaryFile(fx.dir.file("none.bin").c_str(), true), 1294);
  EXPECT_EQ(g.SaveToBinaryFile("", true, false), 770);
  EXPECT_EQ(g.SaveToBinaryFile(fx.dir.file("nodir/x.bin").c_str(), true, false), 770);
  EXPECT_EQ(g.SaveToBinaryFile(fx.dir.file("x.bin").c_str(), true, false), static_cast<int>(0x80000000u));
}

// The online type builds its network record from a binary's blob; the GPU type hands the blob out.
// The online resource builds its network whichever form it is loaded from: a text head naming
// the blob (load mode 5, or mode 0 on a file found to be text) and the binary file saved from it.
TEST(WeightRes, OnlineTextAndBinaryBuildTheNetworkRecord) {
  const netblob::fixture net = netblob::network_fixture();
  netblob::blob_options other;
  other.model = "MLP_RES_DNN";
  netblob::blob_options no_tag;
  no_tag.tag = false;
  const std::string whole = net.blob();
  const struct {
    const char* what;
    std::string blob;
    bool built;
  } cases[] = {
      {"fixture network", whole, true},
      {"another model type", net.blob(other), false},
      {"no tag", net.blob(no_tag), false},
      {"payload cut short", whole.substr(0, whole.size() - 4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    text_fixture fx(c.blob, {"output_size = 3", "use_type = 1"}, k_trvd, k_dbn, 31);
    for (const int mode : {sres::res_mode_text, sres::res_mode_binary}) {
      SCOPED_TRACE(mode);
      sres::online_seqnet_res framework;
      sres::sr_res_cfg cfg;
      cfg.set_file(fx.path().c_str());
      cfg.set_mode(mode);
      ASSERT_EQ(framework.load(&cfg), 0);  // 0 also when the blob is refused
      const auto* h = static_cast<const sres::nnblob::network_holder*>(framework.get_data());
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->kind, c.built ? 12 : 0);
      EXPECT_EQ(h->record != nullptr, c.built);
      ASSERT_EQ(framework.unload(), 0);  // a text-loaded resource frees its network with its data
      EXPECT_EQ(framework.get_data(), nullptr);
    }
    sres::online_seqnet_res text;
    ASSERT_EQ(text.LoadFromTextFile(fx.path().c_str(), true), 0);
    ASSERT_NE(text.holder(), nullptr);
    // Saving consumes the data buffer; the network built from it is a copy and stays whole.
    ASSERT_EQ(text.SaveToBinaryFile(fx.dir.file("w.bin").c_str(), true, false), 0);
    if (c.built) {
      EXPECT_EQ(text.holder()->record->layers->splice, 3);
    }

    sres::online_seqnet_res r;
    ASSERT_EQ(r.LoadFromBinaryFile(fx.dir.file("w.bin").c_str(), true), 0);  // 0 also when the blob is refused
    const auto* h = static_cast<const sres::nnblob::network_holder*>(r.get_data());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, c.built ? 12 : 0);
    EXPECT_EQ(h->record != nullptr, c.built);
    if (c.built) {
      EXPECT_EQ(h->record->layers->splice, 3);
      EXPECT_EQ(h->record->layers->kinds[6], 5);
    }
    EXPECT_EQ(r.get_use_type(), 1);
    ASSERT_EQ(r.unload(), 0);  // a mapped resource keeps its network until it is destroyed
    EXPECT_EQ(r.get_data(), h);

    sres::seqnet_res_gpu gpu;
    ASSERT_EQ(gpu.LoadFromBinaryFile(fx.dir.file("w.bin").c_str(), true), 0);
    ASSERT_EQ(gpu.get_data_size(), static_cast<std::int32_t>(c.blob.size()));
    EXPECT_EQ(std::memcmp(gpu.get_data(), c.blob.data(), c.blob.size()), 0);
  }
}

// A process holding an exclusive lock on the weight file keeps the mapping load waiting until
// it lets go.
TEST(WeightRes, BinaryLoadWaitsForAnExclusiveLock) {
  text_fixture fx(pattern(64), {"output_size = 3"}, k_trvd, k_dbn);
  sres::dbn_res text;
  ASSERT_EQ(text.LoadFromTextFile(fx.path().c_str(), true), 0);
  const std::string bin = fx.dir.file("w.bin"), marker = fx.dir.file("released");
  ASSERT_EQ(text.SaveToBinaryFile(bin.c_str(), true, false), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(bin.c_str(), O_RDWR);
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && ::fcntl(fd, F_SETLKW, &lk) == 0;
    const char c = locked ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    ::usleep(300 * 1000);
    const int m = ::open(marker.c_str(), O_CREAT | O_WRONLY, 0644);  // written before the lock goes
    if (m >= 0) ::close(m);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  sres::dbn_res r;
  const int rc = r.LoadFromBinaryFile(bin.c_str(), true);
  const bool released_first = ::access(marker.c_str(), F_OK) == 0;
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(released_first);
  EXPECT_TRUE(r.mapped());
}

}  // namespace
