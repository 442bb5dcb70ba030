// The binary forms of a back-off model: single file and index-and-data, written and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/lm/ngram_lm.h"
#include "tests/engine/lm/testutil/lm_files.h"
#include "tests/engine/lm/testutil/paper_texts.h"
#include "tests/platform/win/testutil/scratch.h"

namespace ngramkit {
namespace {

class BinaryModels : public lm_test::ToolkitTest {
 protected:

  // The model's single-file binary bytes.
  static std::string singleFile(Ngram& lm) {
    return lm_test::written([&](File& f) { EXPECT_TRUE(lm.writeBinaryModel(f)); });
  }
  // Writes the index-and-data form as PATH (companions PATH.idx and PATH.dat).
  static void indexed(Ngram& lm, const std::string& path) {
    File f(path.c_str(), "w");
    ASSERT_TRUE(lm.writeIndexedTree(f));
    ASSERT_TRUE(f.close());
  }
  // Reads a named model file; false when the read fails.
  static bool readNamed(Ngram& lm, const std::string& path, bool limitVocab = false, std::string* err = nullptr) {
    bool ok = false;
    const std::string e = lm_test::stderrOf([&] {
      File f(path.c_str(), "r");
      ok = lm.read(f, limitVocab);
    });
    if (err) *err = e;
    return ok;
  }

  testutil::ScratchDir dir{"/tmp/vek-binarylm_XXXXXX"};
};

TEST_F(BinaryModels, BothFormsKeepEveryProbabilityAndWeightExactly) {
  std::vector<std::pair<std::string, std::string>> texts = {
      {"GPL-3", lm_test::linesOf("/usr/share/common-licenses/GPL-3")}};
  ASSERT_GT(texts[0].second.size(), 30000u);
  for (int i = 0; i < 3; ++i) texts.push_back({"paper " + std::to_string(i), lm_test::kPapers[i]});
  for (const auto& [name, text] : texts) {
    for (int order : {2, 3}) {
      SCOPED_TRACE(name + " order " + std::to_string(order));
      const std::string arpa = lm_test::trainedModel(text, order);
      Vocab v;
      Ngram lm(v, static_cast<unsigned>(order));
      ASSERT_TRUE(lm_test::readModelText(lm, arpa));
      const auto original = lm_test::modelBySpelling(lm);

      Vocab v1;
      Ngram single(v1, static_cast<unsigned>(order));
      File in(lm_test::streamOf(singleFile(lm)));
      ASSERT_TRUE(single.read(in));
      EXPECT_EQ(lm_test::modelBySpelling(single), original);
      EXPECT_EQ(lm_test::arpaOf(single), arpa);

      const std::string path = dir / "m.lm";
      indexed(lm, path);
      Vocab v2;
      Ngram split(v2, static_cast<unsigned>(order));
      ASSERT_TRUE(readNamed(split, path));
      EXPECT_EQ(lm_test::modelBySpelling(split), original);
      EXPECT_EQ(lm_test::arpaOf(split), arpa);
    }
  }
}

TEST_F(BinaryModels, ReadersKeepTheModelsOrder) {
  const std::string arpa3 = lm_test::trainedModel(lm_test::kPapers[1], 3);
  Vocab v;
  Ngram lm3(v, 3);
  ASSERT_TRUE(lm_test::readModelText(lm3, arpa3));
  const std::string bytes3 = singleFile(lm3);
  indexed(lm3, dir / "three.lm");

  // Order 3 into order 2: the depth-3 nodes are skipped (by their lengths, or their entries);
  // the model is the one the ARPA reader makes at order 2.
  Vocab va;
  Ngram arpaInto2(va, 2);
  ASSERT_TRUE(lm_test::readModelText(arpaInto2, arpa3));
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    Vocab w;
    Ngram lm2(w, 2);
    if (form == 0) {
      File in(lm_test::streamOf(bytes3));
      ASSERT_TRUE(lm2.read(in));
    } else {
      ASSERT_TRUE(readNamed(lm2, dir / "three.lm"));
    }
    EXPECT_EQ(lm2.getOrder(), 2u);
    EXPECT_EQ(lm2.countNgrams(3), 0u);
    EXPECT_EQ(lm_test::modelBySpelling(lm2), lm_test::modelBySpelling(arpaInto2));
  }

  // Order 2 into order 3: the order stays 3 (the ARPA reader would lower it).
  Vocab w;
  Ngram lm2(w, 2);
  ASSERT_TRUE(lm_test::readModelText(lm2, lm_test::trainedModel(lm_test::kPapers[1], 2)));
  Vocab x;
  Ngram into3(x, 3);
  File in(lm_test::streamOf(singleFile(lm2)));
  ASSERT_TRUE(into3.read(in));
  EXPECT_EQ(into3.getOrder(), 3u);
  EXPECT_EQ(lm_test::modelBySpelling(into3), lm_test::modelBySpelling(lm2));
}

TEST_F(BinaryModels, LimitedVocabularyDropsAWordsSubtree) {
  const std::string arpa = lm_test::trainedModel(lm_test::kPapers[1], 3);
  Vocab v;
  Ngram lm(v, 3);
  ASSERT_TRUE(lm_test::readModelText(lm, arpa));
  indexed(lm, dir / "m.lm");
  // The model's words but "cat".
  std::map<lm_test::Spelled, std::uint32_t> expected;
  for (const auto& [key, bits] : lm_test::modelBySpelling(lm))
    if (std::find(key.begin(), key.end(), "cat") == key.end()) expected[key] = bits;
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    Vocab w;
    VocabIter words(v);
    for (WordString s = words.next(); s; s = words.next())
      if (std::string(s) != "cat") w.insertWord(s);
    Ngram limited(w, 3);
    if (form == 0) {
      File in(lm_test::streamOf(singleFile(lm)));
      ASSERT_TRUE(limited.read(in, true));
    } else {
      ASSERT_TRUE(readNamed(limited, dir / "m.lm", true));
    }
    EXPECT_EQ(w.lookupIndex("cat"), NoIndex);
    EXPECT_EQ(lm_test::modelBySpelling(limited), expected);
  }
}

TEST_F(BinaryModels, ANodeTooLongForTwoBytesIsWidenedWithItsReport) {
  // Order 3: the node of a two-word context is at depth 3 and gets a 2-byte length; 6,000 words
  // after it take 36,000 bytes.
  Vocab v;
  Ngram lm(v, 3);
  const WordIndex context[] = {v.insertWord("y"), v.insertWord("x"), NoIndex};
  for (int i = 0; i < 6000; ++i) *lm.storeProb(v.insertWord(("w" + std::to_string(i)).c_str()), context) = -3.5f;
  std::string bytes;
  const std::string err = lm_test::stderrOf([&] { bytes = singleFile(lm); });
  EXPECT_NE(err.find("increasing offset bytes from 2 to 4 (order 3, level 3)\n"), std::string::npos) << err;
  Vocab w;
  Ngram back(w, 3);
  File in(lm_test::streamOf(bytes));
  ASSERT_TRUE(back.read(in));
  EXPECT_EQ(lm_test::modelBySpelling(back), lm_test::modelBySpelling(lm));
}

TEST_F(BinaryModels, CompanionFilesAndTheirMarkers) {
  Vocab v;
  Ngram lm(v, 2);
  ASSERT_TRUE(lm_test::readModelText(lm, lm_test::trainedModel(lm_test::kThreeSentences, 2)));
  const std::string path = dir / "m.lm";
  indexed(lm, path);
  const std::string header = lm_test::fileBytes(path);
  EXPECT_EQ(header.rfind("KELDA_BINARY_NGRAM_001\nindex: *.idx\ndata: *.dat\n", 0), 0u) << header;
  ASSERT_TRUE(std::filesystem::exists(path + ".idx"));
  ASSERT_TRUE(std::filesystem::exists(path + ".dat"));
  Vocab w;
  Ngram back(w, 2);
  ASSERT_TRUE(readNamed(back, path));

  // An unnamed model file names its companions in full ("NGRAM.idx" in the working folder
  // otherwise); a header naming them by "*" needs a named file.
  const std::string unnamed = lm_test::written([&](File& f) {
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    EXPECT_TRUE(lm.writeIndexedTree(f));
    std::filesystem::current_path(cwd);
  });
  EXPECT_EQ(unnamed.rfind("KELDA_BINARY_NGRAM_001\nindex: NGRAM.idx\ndata: NGRAM.dat\n", 0), 0u) << unnamed;
  Vocab x;
  Ngram fromStream(x, 2);
  std::string err = lm_test::stderrOf([&] { EXPECT_FALSE(lm_test::readModelText(fromStream, header)); });
  EXPECT_NE(err.find("invalid binary LM format!\n"), std::string::npos) << err;

  struct Case {
    std::string name, file, bytes, message;
  };
  const std::string index = lm_test::fileBytes(path + ".idx"), data = lm_test::fileBytes(path + ".dat");
  std::string wrongFloat = data;
  wrongFloat[0] ^= 1;
  std::string wrongMarker = index;
  wrongMarker[7] ^= 1;
  std::string farOffset = index;
  farOffset[8 + 15] = 0x7F;  // the first entry's data offset (its top byte) beyond the data file
  std::string manyProbs = data;
  manyProbs[4 + 3] = 0x70;  // the root's number of probabilities beyond the data file
  const std::vector<Case> cases = {
      {"the data file's float", ".dat", wrongFloat, "incompatible binary format\n"},
      {"the index file's marker", ".idx", wrongMarker, "incompatible binary format\n"},
      {"an offset beyond the data", ".idx", farOffset, "incompatible binary format\n"},
      {"more probabilities than the data holds", ".dat", manyProbs, "incompatible binary format\n"},
      {"a data file cut inside a block head", ".dat", data.substr(0, 10), "failed to read from data file\n"},
      {"an index cut inside a skipped subtree", ".idx", index.substr(0, 8 + 16 * 2), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    indexed(lm, path);
    lm_test::writeBytes(path + c.file, c.bytes);
    Vocab y;
    Ngram damaged(y, 2);
    std::string message;
    const bool ok = readNamed(damaged, path, false, &message);
    if (c.message.empty()) continue;  // a cut index ends the nodes it leaves open
    EXPECT_FALSE(ok);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  std::filesystem::remove(path + ".idx");
  Vocab y;
  Ngram missing(y, 2);
  std::string message;
  EXPECT_FALSE(readNamed(missing, path, false, &message));
  EXPECT_NE(message.find("m.lm.idx: No such file or directory"), std::string::npos) << message;
}

TEST_F(BinaryModels, DamagedSingleFilesFailCleanly) {
  Vocab v;
  Ngram lm(v, 3);
  ASSERT_TRUE(lm_test::readModelText(lm, lm_test::trainedModel(lm_test::kThreeSentences, 3)));
  const std::string bytes = singleFile(lm);
  const std::size_t data = bytes.find("\n.\n") + 3;
  // Every cut inside the tree fails; nothing is read past the end.
  for (std::size_t cut = data; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    Vocab w;
    Ngram back(w, 3);
    File in(lm_test::streamOf(bytes.substr(0, cut)));
    bool ok = true;
    lm_test::stderrOf([&] { ok = back.read(in); });
    EXPECT_FALSE(ok);
  }
  struct Case {
    std::string name, bytes, message;
  };
  std::string longRoot = bytes;
  longRoot[data] = 0x7F;  // the root's 4-byte length made a 2-byte one past the file
  std::string manyProbs = bytes;
  manyProbs[data + 8] = 0x7F;  // the root's number of probabilities beyond its bytes
  const std::vector<Case> cases = {
      {"no order line", "KELDA_BINARY_NGRAM_002\nmax 3\n", "could not read ngram order\n"},
      {"a malformed map", "KELDA_BINARY_NGRAM_002\nmaxorder 3\nx a\n", "malformed vocab index line\n"},
      {"a root longer than the file", longRoot, "incompatible binary format\n"},
      {"more probabilities than bytes", manyProbs, "incompatible binary format\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vocab w;
    Ngram back(w, 3);
    File in(lm_test::streamOf(c.bytes));
    bool ok = true;
    const std::string err = lm_test::stderrOf([&] { ok = back.read(in); });
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace ngramkit
