// word_dict_bench: the word dictionary import at start-up (CWordDict_XST::LoadData) of a generated
// dict.json of 130,000 words into a copy of the shipped database, beside the sqlite3 program
// importing the same rows from a CSV file in one transaction. A third of the words are in
// WordDict already (with spellings) before each import, as after an earlier installation.
//
//   word_dict_bench [runs]     (default 3; prints each run and the median)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/vek_global_db.h"
#include "client/practice/Word/word_dict.h"
#include "platform/crypt/protect.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// With 130,000 words the index runs from 0 to 129,999, so the step of three in PrepareDatabase
// stores 43,334 known words.
constexpr int kWords = 130000;

// Writes i + 1 in base 12, lowest digit first, with one syllable per digit: 0 gives "ke", 11 gives
// "bake", 12 gives "keke". The + 1 keeps index 0 from giving an empty word. No two syllables start
// with the same letter, so a word splits back in one way only and different indexes give different
// words. The row checks in main depend on that.
std::string WordOf(int i) {
  static const char* const kSyllables[] = {"ba", "ke", "lo", "mi", "nu", "ra", "se", "ti", "vo", "zu", "qua", "ex"};
  std::string w;
  for (int n = i + 1; n > 0; n /= 12) w += kSyllables[n % 12];
  return w;
}

// The text is joined without escaping, which holds only while WordOf gives plain letters.
std::string DictJson() {
  std::string out = "[";
  for (int i = 0; i < kWords; ++i) {
    const std::string w = WordOf(i);
    if (i) out += ",";
    out += "{\"word\":\"" + w + "\",\"en_mp3\":\"https://cdn.example.com/en/" + w +
           ".mp3\",\"us_mp3\":\"https://cdn.example.com/us/" + w + ".mp3\"}";
  }
  return out + "]";
}

// Six fields a line, in the column order of the WordDictCsv table made in main. The last three are
// empty: translation and both spellings.
std::string Csv() {
  std::string out;
  for (int i = 0; i < kWords; ++i) {
    const std::string w = WordOf(i);
    out += w + ",https://cdn.example.com/en/" + w + ".mp3,https://cdn.example.com/us/" + w + ".mp3,,,\n";
  }
  return out;
}

// sqlite allocates the message, so it is released here with sqlite3_free after printing.
bool Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    sqlite3_free(error);
    return false;
  }
  return true;
}

// A fresh copy of the shipped database with every third word known (spellings, no addresses).
bool PrepareDatabase(const std::string& path, const std::string& shipped) {
  std::string bytes;
  if (!win::ReadFileBytes(shipped, &bytes) || !win::WriteFileBytes(path, bytes)) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  // One transaction around the inserts saves a commit to disk for each of the 43,334 rows. After a
  // failure COMMIT is skipped and closing the connection rolls the rows back.
  bool ok = Exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "insert into WordDict (Word, Spell_EN, Spell_US, Trans) values (?, 'ə', 'ə', '')", -1,
                                &st, nullptr) == SQLITE_OK;
  for (int i = 0; ok && i < kWords; i += 3) {
    const std::string w = WordOf(i);
    // SQLITE_TRANSIENT makes sqlite copy the text, because the binding outlasts w, which ends with
    // the loop pass.
    sqlite3_bind_text(st, 1, w.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(st) == SQLITE_DONE;
    // A statement that has been stepped must be reset before its parameter can be bound again.
    sqlite3_reset(st);
  }
  // Finalizing comes before the close, which would otherwise fail as busy. A null statement, left
  // by a failed BEGIN or prepare, is accepted.
  sqlite3_finalize(st);
  ok = ok && Exec(db, "COMMIT");
  sqlite3_close(db);
  return ok;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number, and max lifts that and negative values to one run, so
  // the medians below have an element to read.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string shipped = VEK_STAGE_DIR "/localdata/VEK.db";
  testutil::ScratchDir scratch("/tmp/vek-wordbench-XXXXXX");
  const std::string dir = scratch.path();
  win::CreateDirectories(dir + "/localdata");
  win::CreateDirectories(dir + "/Load");
  win::CreateDirectories(dir + "/log");
  if (!win::WriteFileBytes(dir + "/Load/dict.json", DictJson()) || !win::WriteFileBytes(dir + "/words.csv", Csv())) {
    std::fprintf(stderr, "cannot write the input files\n");
    return 1;
  }
  // The log, key and application folders are redirected before the first InitCore.
  SetLogFolder(dir + "/log");
  secret::SetKeyFolder(dir + "/keys");
  CBaseOpr::SetAppDirectoryForTest(dir);
  AppPaths::SetAppDirectoryForTest(dir.c_str());

  std::vector<double> loads, imports;
  for (int r = 0; r < runs; ++r) {
    if (!PrepareDatabase(dir + "/localdata/VEK.db", shipped)) {
      std::fprintf(stderr, "cannot prepare the database from %s\n", shipped.c_str());
      return 1;
    }
    VekGlobal::InitCore();
    auto t0 = std::chrono::steady_clock::now();
    CWordDict_XST().LoadData();
    auto t1 = std::chrono::steady_clock::now();
    // Counted after t1, so the checks do not add to the measured time. A word the file does not
    // name loses its addresses in the import, so rows must equal kWords exactly.
    const int rows = CBaseOpr::getFirstFieldAsInt("select count(*) from WordDict where AudioUrl_US <> ''");
    const int kept = CBaseOpr::getFirstFieldAsInt("select count(*) from WordDict where Spell_US = 'ə'");
    VekGlobal::ResetDatabaseForTest();
    // (kWords + 2) / 3 rounds up, as the loop from index 0 does: 130,002 / 3 = 43,334.
    if (rows != kWords || kept != (kWords + 2) / 3) {
      std::fprintf(stderr, "import incomplete: %d rows with addresses, %d spellings kept\n", rows, kept);
      return 1;
    }
    loads.push_back(Ms(t0, t1));

    // The second import starts from a new copy too, so it meets the same known words as LoadData
    // did and not the rows LoadData wrote.
    if (!PrepareDatabase(dir + "/localdata/VEK.db", shipped)) return 1;
    // SELECT * matches columns by position, so the order in CREATE TABLE has to stay that of
    // WordDict and of Csv().
    const std::string command = "sqlite3 " + dir + "/localdata/VEK.db \".mode csv\" \"BEGIN;\" "
                                "\"CREATE TABLE WordDictCsv (Word, AudioUrl_EN, AudioUrl_US, Trans, Spell_EN, Spell_US);\" "
                                "\".import " + dir +
                                "/words.csv WordDictCsv\" \"INSERT OR REPLACE INTO WordDict SELECT * FROM WordDictCsv;\" "
                                "\"COMMIT;\" > /dev/null";
    // This time includes starting the shell and the sqlite3 program, while LoadData runs inside
    // this process.
    t0 = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    t1 = std::chrono::steady_clock::now();
    if (rc != 0) {
      std::fprintf(stderr, "sqlite3 import failed (%d)\n", rc);
      return 1;
    }
    imports.push_back(Ms(t0, t1));
    std::printf("run %d: LoadData %.0f ms, sqlite3 CSV import %.0f ms\n", r + 1, loads.back(), imports.back());
  }
  // The two lists are sorted separately, so the medians can come from different runs. An even
  // count takes the upper middle: of 4 runs, index 2.
  std::sort(loads.begin(), loads.end());
  std::sort(imports.begin(), imports.end());
  std::printf("median of %d: LoadData %.0f ms, sqlite3 CSV import %.0f ms (%d words)\n", runs, loads[loads.size() / 2],
              imports[imports.size() / 2], kWords);
  CBaseOpr::SetAppDirectoryForTest("");
  AppPaths::SetAppDirectoryForTest("");
  return 0;
}
