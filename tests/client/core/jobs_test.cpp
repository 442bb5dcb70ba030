// Background jobs: the paper download with its digest check, the local paper import, score
// synchronisation and the frame watch.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "client/core/add_local_paper_thread.h"
#include "client/core/app_paths.h"
#include "client/core/choose_scores.h"
#include "client/core/common_frame_thread.h"
#include "client/core/program_config.h"
#include "client/core/download_file_thread.h"
#include "client/core/window_openers_front.h"
#include "client/core/job_services.h"
#include "client/core/md5.h"
#include "client/core/paper_downloads.h"
#include "client/core/reset_score_thread.h"
#include "tests/client/core/testutil/inbox.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/core/thread_pool.h"
#include "client/core/update_user_info_thread.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "platform/win/window.h"
#include "tests/client/core/testutil/recording_openers.h"

namespace {

using namespace jobs_test;
namespace fs = std::filesystem;

using testutil::Inbox;
using testutil::Posted;

std::string Md5Of(const std::string& text) { return Md5Digest(text).toString(); }

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The job looks for a paper's folder under this one, so it has to be set before a job is made.
    config_.Update([this](ProgramConfig& c) { c.dataFolder = data_.path().c_str(); });
  }
  LogCapture log_;
  Scratch data_;
  // The run's configuration the jobs' services carry: its data folder is data_.
  ProgramConfigRecord config_;
  Scratch load_;
  // Stands in for the window that gets the job's closing message.
  Inbox inbox_;
};

TEST_F(DownloadTest, EndingsOfAPaperDownload) {
  const std::string body = "paper package bytes";
  std::string upper = Md5Of(body);
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  // Each row is one way a download can end. The result is what the window receives: 0 for success,
  // 1 for cancelled and -1 for failed. The expected digest is part of the address, as the
  // package's name before ".zip", so an address ending in "/" has none and fails the check even
  // though the transfer worked.
  struct Case {
    const char* name;
    std::string url;
    const char* pubNo;
    bool downloads;   // the transfer succeeds
    bool cancelled;   // the download window cancelled it
    LPARAM result;
    bool recorded;    // FileMD5 row written
    const char* event;
  } cases[] = {
      {"upper-case digest", "http://cdn/p/" + upper + ".zip", "501", true, false, 0, true, nullptr},
      {"address ending in /", "http://cdn/p/", "502", true, false, -1, false, "file md5 validate failed"},
      {"cancelled", "http://cdn/p/x.zip", "503", false, true, 1, false, nullptr},
      {"transfer failed", "http://cdn/p/x.zip", "504", false, false, -1, false, "Download paper failed"},
      {"empty publish number", "http://cdn/p/" + std::string(32, '0') + ".zip", "", true, false, -1, false, nullptr},
      {"publish number with ..", "http://cdn/p/" + upper + ".zip", "../x", true, false, -1, false,
       "bad paper_pub_no"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> md5Rows;
    std::vector<std::string> events;
    int transfers = 0, flagClears = 0;
    JobServices s;
    // Plays the transfer. A failed one still writes the first 4 bytes, so there is a partial file
    // whose fate can be checked. The lambdas hold this round's locals by reference, which works
    // because Execute does the whole job before it returns.
    s.papers.downloadFile = [&](const CString&, const CString& path, const CString&, bool) {
      ++transfers;
      WriteFile(win::ResolvePath(path.GetString()), c.downloads ? body : body.substr(0, 4));
      return c.downloads;
    };
    s.papers.downloadCancelRequested = [&] { return c.cancelled; };
    s.papers.clearDownloadFlags = [&] { ++flagClears; };
    s.papers.insertFileMD5 = [&](const CString& no, const CString& md5) {
      md5Rows.push_back({no.GetString(), md5.GetString()});
      return 1;
    };
    EventReports reports;
    reports.Bind([&](const CString& type, const CString& error, const CString&, const CString&, const CString&) {
      // The type is the same for each failure; only the error text tells them apart.
      EXPECT_EQ(type, "Event_Download_Paper_Fail_Final");
      events.push_back(error.GetString());
    });
    s.requests.events = &reports;
    s.requests.config = &config_;
    PaperDownloads downloads;  // the run's running downloads the job takes the paper out of
    s.papers.downloads = &downloads;
    // "../x" would name a folder outside data_, so the test itself must not join it to the path,
    // neither to create the folder nor to look for it.
    bool safe = std::string(c.pubNo) != "../x";
    // An old paper folder is put in place first, so that its absence afterwards shows it was
    // removed.
    if (safe) fs::create_directories(data_ / (std::string(c.pubNo) + "/old"));
    std::string dest = load_ / "paper.zip";

    // Its transfer recorded a percent; every ending takes the paper out of the running downloads.
    if (*c.pubNo) downloads.SetPaperDownloadPercent(c.pubNo, 40);
    auto* job = new CDownloadFileThread(c.url.c_str(), dest.c_str(), nullptr, inbox_.hwnd, s);
    job->SetPaperPubNo(c.pubNo);
    job->SetCancellable(true);
    // The test neither deletes the job nor touches it after this call.
    job->Execute();
    EXPECT_FALSE(downloads.IsPaperDownloading(c.pubNo)) << c.name;

    std::vector<Posted> posted = inbox_.Take();
    ASSERT_EQ(posted.size(), 1u) << c.name;
    EXPECT_EQ(posted[0].msg, WM_PAPER_DONE) << c.name;
    // atol gives 0 for the empty number and for "../x", so those two messages carry no usable
    // paper number.
    EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(std::atol(c.pubNo))) << c.name;
    EXPECT_EQ(posted[0].lParam, c.result) << c.name;
    // Only a failed transfer leaves its partial file; the next download of the paper removes it.
    EXPECT_EQ(fs::exists(dest + ".tmp"), std::string(c.name) == "transfer failed") << c.name;
    // The package stays at its destination after each finished transfer, even when the digest
    // check then fails. The file being there is therefore no sign of success; the result code is.
    EXPECT_EQ(fs::exists(dest), c.downloads && safe) << c.name;
    if (c.recorded) {
      // The row holds the digest in upper case, not the lower-case form a computed one may have.
      EXPECT_EQ(md5Rows, (std::vector<std::pair<std::string, std::string>>{{c.pubNo, upper}})) << c.name;
    } else {
      EXPECT_TRUE(md5Rows.empty()) << c.name;
    }
    EXPECT_EQ(events, c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{}) << c.name;
    // The cancel flags are reset only by the job that was cancelled; a plain failure leaves them
    // alone.
    EXPECT_EQ(flagClears, c.cancelled ? 1 : 0) << c.name;
    if (!safe) {
      EXPECT_EQ(transfers, 0) << "nothing is fetched for a publish number that is not a folder name";
    } else if (*c.pubNo) {
      EXPECT_FALSE(fs::exists(data_ / c.pubNo)) << c.name << ": the paper folder is removed";
    }
    // All rows share one destination, so a file left by one would spoil the next row's checks.
    fs::remove(dest);
    fs::remove(dest + ".tmp");
  }
}

// Zip building for the import tests: entries with their DOS attribute byte.
struct ZipEntry {
  std::string name;
  std::string data;
  // 0x10 marks a folder and 32 an ordinary file.
  unsigned long attributes;
  int method = Z_DEFLATED;  // 0: stored
};

// The entries are written in the order given, which matters to the tests that cancel midway. A
// failed ASSERT leaves this helper only, not the calling test.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr);
  for (const ZipEntry& e : entries) {
    zip_fileinfo info{};
    info.external_fa = e.attributes;
    ASSERT_EQ(zipOpenNewFileInZip64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.method,
                                    Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    if (!e.data.empty()) zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size()));
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
}

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application folder is a setting of the whole process. TearDown empties it again, so
    // later tests do not work in a folder that is gone.
    AppPaths::SetAppDirectoryForTest(app_.path().c_str());
    services_.papers.getResourceLink = [this](const CString& no, CString& link) {
      auto it = links_.find(no.GetString());
      // False says that no address is known for the paper, so there is no digest to compare the
      // package with.
      if (it == links_.end()) return false;
      link = it->second.c_str();
      return true;
    };
    // The [] adds an empty text for an unknown number, so a paper without a row and one with an
    // empty digest look the same to the job.
    services_.papers.getFileMD5 = [this](const CString& no) { return CString(stored_[no.GetString()].c_str()); };
    services_.papers.insertFileMD5 = [this](const CString& no, const CString& md5) {
      // This list keeps the calls in order, so a test can compare the whole sequence and notice
      // one too many.
      calls_.push_back("insert " + std::string(no.GetString()) + " " + md5.GetString());
      return 1;
    };
    services_.papers.updateFileMD5 = [this](const CString& no, const CString& md5) {
      calls_.push_back("update " + std::string(no.GetString()) + " " + md5.GetString());
      return 1;
    };
    services_.papers.clearPaperNew = [this](const CString& no) { calls_.push_back("new " + std::string(no.GetString())); };
    services_.papers.reloadPaper = [this](const CString& no) { calls_.push_back("reload " + std::string(no.GetString())); };
  }
  void TearDown() override {
    AppPaths::SetAppDirectoryForTest("");
  }
  // Runs the import with the test's services and returns the progress texts; failed receives
  // the end list.
  std::vector<std::string> Run(const std::vector<std::string>& files, std::vector<CString>* failed = nullptr) {
    // The services are copied for each run, so replacing reloadPaper for a cancel test does not
    // change the fixture's own.
    JobServices services = services_;
    if (cancelOn_) services.papers.reloadPaper = [](const CString&) { CAddLocalPaperThread::cancel = true; };
    auto* job = new CAddLocalPaperThread(services.papers, inbox_.hwnd);
    std::vector<CString> picked;
    for (const auto& f : files) picked.push_back(f.c_str());
    job->SetFiles(picked);
    job->Execute();
    std::vector<std::string> texts;
    for (const Posted& p : inbox_.Take()) {
      EXPECT_EQ(p.msg, WM_LOCAL_PAPER_PROGRESS);
      // The text comes as an array made with new[], and whoever takes the message owns it. It is
      // copied into texts before it is deleted below.
      auto* text = reinterpret_cast<char*>(p.wParam);
      texts.push_back(text);
      if (texts.back() == "endProgress") {
        // The end message also hands over a list of what failed. It is deleted here whether or not
        // the caller asked for it.
        auto* list = reinterpret_cast<std::vector<CString>*>(p.lParam);
        if (failed) *failed = *list;
        delete list;
      } else if (texts.back() == "showProgress") {
        // The number sent with this text is the total of steps; it is added so that "showProgress
        // 3" checks both at once.
        texts.back() += " " + std::to_string(p.lParam);
      }
      delete[] text;
    }
    return texts;
  }
  Scratch app_;
  Scratch picks_;
  Inbox inbox_;
  JobServices services_;
  std::map<std::string, std::string> links_, stored_;
  std::vector<std::string> calls_;
  bool cancelOn_ = false;
};

TEST_F(ImportTest, SinglePackagesAreCopiedCheckedAndRecorded) {
  // Three cases in one run: 701 is new and its digest matches, 702 is already in the load folder
  // with the same bytes, and 703 has an address whose digest does not match.
  std::string good = picks_ / "701.zip", same = picks_ / "702.zip", bad = picks_ / "703.zip";
  MakeZip(good, {{"701.or", "a", 32}});
  MakeZip(same, {{"702.or", "b", 32}});
  MakeZip(bad, {{"703.or", "c", 32}});
  fs::create_directories(app_ / "load");
  fs::copy_file(same, app_ / "load/702.zip");
  WriteFile(app_ / "load/703.zip", "old copy");
  std::string goodMd5 = CFileHash::FileMD5(good);
  for (char& ch : goodMd5) ch = static_cast<char>(std::toupper(ch));
  links_["701"] = "http://cdn/p/" + goodMd5 + ".zip";  // digests compare ignoring case
  links_["703"] = "http://cdn/p/" + std::string(32, 'f') + ".zip";
  // An empty stored digest leads to an insert; no update is expected.
  stored_["701"] = "";

  std::vector<CString> failed;
  std::vector<std::string> texts = Run({good, same, bad}, &failed);
  EXPECT_EQ(texts, (std::vector<std::string>{"showProgress 3", "updateProgress", "updateProgress", "updateProgress",
                                             "endProgress"}));
  // A package that fails its digest check is listed by its paper number, without ".zip".
  EXPECT_EQ(failed, (std::vector<CString>{"703"}));
  // Only 701 leaves calls behind. The recorded digest is the computed one, not the upper-case form
  // from the address.
  EXPECT_EQ(calls_, (std::vector<std::string>{"insert 701 " + CFileHash::FileMD5(good), "new 701"}));
  EXPECT_EQ(ReadFile(app_ / "load/701.zip"), ReadFile(good));
  // The check comes before the replacement, so a bad package does not cost the user the copy
  // already there.
  EXPECT_EQ(ReadFile(app_ / "load/703.zip"), "old copy");
  for (const std::string& f : {good, same, bad}) EXPECT_TRUE(fs::exists(f)) << "the picked file stays: " << f;
  // The working folder for unpacking is gone at the end, also after a failure.
  EXPECT_FALSE(fs::exists(app_ / "load/unzip"));
}

// A picked file that is not a zip at all (or is gone) is one failed file: the progress window
// counts it, and the end list names it instead of the import ending as if nothing was picked.
TEST_F(ImportTest, PickedFileThatIsNoZipIsReportedAsFailed) {
  std::string good = picks_ / "701.zip", text = picks_ / "notes.zip", empty = picks_ / "empty.zip";
  MakeZip(good, {{"701.or", "a", 32}});
  WriteFile(text, "these are notes, not a paper package");
  WriteFile(empty, "");
  // This file is not created, which stands for one removed between picking and importing.
  std::string gone = picks_ / "gone.zip";
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> texts;
    std::vector<CString> failed;
  } cases[] = {
      {{text}, {"showProgress 1", "updateProgress", "endProgress"}, {"notes.zip"}},
      {{good, empty, gone},
       {"showProgress 3", "updateProgress", "updateProgress", "updateProgress", "endProgress"},
       {"empty.zip", "gone.zip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.front());
    std::vector<CString> failed;
    // One bad file does not stop the run: the good one beside it is imported, and each file still
    // gets its own progress step.
    EXPECT_EQ(Run(c.files, &failed), c.texts);
    EXPECT_EQ(failed, c.failed);
  }
  EXPECT_EQ(ReadFile(app_ / "load/701.zip"), ReadFile(good));
  EXPECT_EQ(ReadFile(text), "these are notes, not a paper package") << "the picked file stays as it was";
  EXPECT_FALSE(fs::exists(app_ / "load/notes.zip"));
}

TEST_F(ImportTest, CollectionReplacesPaperFoldersAndRefusesEscapingEntries) {
  // A collection may hold paper folders and whole packages. The inner package is built as a file
  // first, so its bytes can become an entry.
  std::string inner = picks_ / "inner.zip";
  MakeZip(inner, {{"801.or", "x", 32}});
  std::string collection = picks_ / "set.zip";
  MakeZip(collection, {{"paper/123/", "", 0x10},
                       {"paper/123/item.txt", "new item", 32},
                       {"paper/../x", "escape", 32},
                       {"801.zip", ReadFile(inner), 32},
                       {"readme/", "", 0x10}});
  // The paper is already there with an old file and one the collection lacks. The second must
  // disappear, which shows that the folder is replaced and not merged.
  WriteFile(app_ / "load/paper/123/item.txt", "old item");
  WriteFile(app_ / "load/paper/123/stale.txt", "stale");

  std::vector<CString> failed;
  std::vector<std::string> texts = Run({collection}, &failed);
  // The total counts the folder "paper/123/" and the package "801.zip", not the single files, the
  // escaping entry or "readme/".
  EXPECT_EQ(texts.front(), "showProgress 2");
  EXPECT_EQ(texts.back(), "endProgress");
  // An entry refused inside a collection is listed by its path in the archive, and the rest is
  // still imported.
  EXPECT_EQ(failed, (std::vector<CString>{"paper/../x"}));
  EXPECT_EQ(ReadFile(app_ / "load/paper/123/item.txt"), "new item");
  EXPECT_FALSE(fs::exists(app_ / "load/paper/123/stale.txt"));
  // "paper/../x" would end up here if its dots were followed.
  EXPECT_FALSE(fs::exists(app_ / "load/x"));
  EXPECT_FALSE(fs::exists(app_ / "x"));
  EXPECT_TRUE(fs::exists(app_ / "load/801.zip"));
  EXPECT_NE(std::find(calls_.begin(), calls_.end(), "reload 123"), calls_.end());
}

TEST_F(ImportTest, CollectionOfARecursiveZipKeepsThePapersImportedBefore) {
  // An ordinary recursive zip of a "paper" folder lists the folder itself and the subfolders.
  std::string collection = picks_ / "set.zip";
  MakeZip(collection, {{"paper/", "", 0x10},
                       {"paper/200/", "", 0x10},
                       {"paper/200/a.txt", "a", 32},
                       {"paper/200/media/", "", 0x10},
                       {"paper/200/media/b.txt", "b", 32}});
  // Taking the entry "paper/" for a paper would replace the whole folder and lose this file, which
  // the collection does not contain.
  WriteFile(app_ / "load/paper/123/item.txt", "imported before");
  WriteFile(app_ / "load/paper/200/stale.txt", "stale");

  std::vector<CString> failed;
  std::vector<std::string> texts = Run({collection}, &failed);
  // Only "200" is a paper; neither the folder above it nor "media" below it adds to the total.
  EXPECT_EQ(texts.front(), "showProgress 1");
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(ReadFile(app_ / "load/paper/123/item.txt"), "imported before");
  EXPECT_EQ(ReadFile(app_ / "load/paper/200/a.txt"), "a");
  EXPECT_EQ(ReadFile(app_ / "load/paper/200/media/b.txt"), "b");
  EXPECT_FALSE(fs::exists(app_ / "load/paper/200/stale.txt"));
}

// Paper numbers are plain names: a folder "paper/./" (or an entry below it) names no paper, and
// the papers imported before stay.
TEST_F(ImportTest, CollectionWithADotPaperFolderKeepsThePapersImportedBefore) {
  std::string collection = picks_ / "set.zip";
  // "paper/./" leads to the paper folder itself, so replacing it as a paper would remove 123 and
  // 124.
  MakeZip(collection, {{"paper/./", "", 0x10},
                       {"paper/./x.txt", "x", 32},
                       {"paper/200/", "", 0x10},
                       {"paper/200/a.txt", "a", 32}});
  WriteFile(app_ / "load/paper/123/item.txt", "imported before");
  WriteFile(app_ / "load/paper/124/item.txt", "imported before too");

  std::vector<CString> failed;
  std::vector<std::string> texts = Run({collection}, &failed);
  // The refused folder still counts as a step, next to "paper/200/".
  EXPECT_EQ(texts.front(), "showProgress 2");
  EXPECT_EQ(texts.back(), "endProgress");
  // The folder and the file below it are refused one by one, each under its own path.
  EXPECT_EQ(failed, (std::vector<CString>{"paper/./", "paper/./x.txt"}));
  EXPECT_EQ(ReadFile(app_ / "load/paper/123/item.txt"), "imported before");
  EXPECT_EQ(ReadFile(app_ / "load/paper/124/item.txt"), "imported before too");
  EXPECT_EQ(ReadFile(app_ / "load/paper/200/a.txt"), "a");
  EXPECT_FALSE(fs::exists(app_ / "load/paper/x.txt"));
  EXPECT_EQ(std::find(calls_.begin(), calls_.end(), "reload ."), calls_.end());
}

// minizip fills a name buffer of the name's length without a terminator: names are read with
// their reported length. A name over 255 bytes (the longest the library finds an entry by) makes
// the whole package bad: nothing of it is imported. The archive of 2,146 bytes holds one stored
// empty entry of a 1,024-byte name.
TEST_F(ImportTest, EntryNameOver255BytesRefusesThePackage) {
  // "paper/125/" has 10 bytes, then come 200, a slash and 44: 255 in all, the longest name that
  // still passes. One more "n" in the table's second row makes 256.
  const std::string longest = "paper/125/" + std::string(200, 'd') + "/" + std::string(44, 'm');
  ASSERT_EQ(longest.size(), 255u);
  struct Case {
    std::string name;
    const char* refusal;  // nullptr: imported
  } cases[] = {
      {"paper/123/" + std::string(1014, 'n'), "an entry name of 1024 bytes (at most 255)"},
      {"paper/123/" + std::string(200, 'd') + "/" + std::string(45, 'n'), "an entry name of 256 bytes (at most 255)"},
      {longest, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    LogCapture log;
    // Each round starts from the same folder with one imported paper, so the file count further
    // down does not depend on the round before.
    fs::remove_all(app_ / "load");
    WriteFile(app_ / "load/paper/123/item.txt", "imported before");
    const std::string zip = picks_ / "picked.zip";
    fs::remove(zip);
    if (c.refusal != nullptr) {
      MakeZip(zip, {{c.name, "", 32, 0}});
    } else {
      // The accepted case needs a folder entry for its paper and a byte of content that can be
      // read back.
      MakeZip(zip, {{"paper/125/", "", 0x10}, {c.name, "x", 32}});
    }
    // The name stands in the archive twice: 30 + 1024 bytes for the local header, 46 + 1024 for
    // the directory entry and 22 for the end record make 2146.
    if (c.name.size() == 1024) ASSERT_EQ(fs::file_size(zip), 2146u);
    std::vector<CString> failed;
    std::vector<std::string> texts = Run({zip}, &failed);
    EXPECT_EQ(texts, (std::vector<std::string>{"showProgress 1", "updateProgress", "endProgress"}));
    if (c.refusal != nullptr) {
      EXPECT_EQ(failed, (std::vector<CString>{"picked.zip"}));
      // The log tells the reason, while the end list gives only the file's name.
      EXPECT_EQ(log.Count(std::string("picked.zip refused as a bad package: ") + c.refusal), 1u);
      EXPECT_EQ(ReadFile(app_ / "load/paper/123/item.txt"), "imported before");
      // The walk counts folders too: "paper", "123" and "item.txt". A fourth would be something
      // left over from the refused package.
      EXPECT_EQ(std::distance(fs::recursive_directory_iterator(app_ / "load"), {}), 3) << "load/paper/123/item.txt";
    } else {
      EXPECT_TRUE(failed.empty());
      EXPECT_EQ(ReadFile(app_ / ("load/" + c.name)), "x");
    }
  }
}

TEST_F(ImportTest, CancelStopsBetweenEntriesWithoutEndProgress) {
  std::string collection = picks_ / "set.zip";
  // The cancel is set from the reload of 123, so the folder of 124 comes too late and must not be
  // made.
  MakeZip(collection, {{"paper/123/", "", 0x10}, {"paper/123/a.txt", "a", 32}, {"paper/124/", "", 0x10}});
  cancelOn_ = true;
  std::vector<std::string> texts = Run({collection});
  // A cancelled import does not announce its end, so a window waiting for that message has to
  // close by itself.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "endProgress"), 0);
  EXPECT_FALSE(fs::exists(app_ / "load/paper/124"));
}

TEST_F(ImportTest, TheProgramsEndSeesAnImportWhileItRuns) {
  // The program's end ends a running import at once; it tells one by this mark.
  std::string collection = picks_ / "set.zip";
  MakeZip(collection, {{"paper/123/", "", 0x10}, {"paper/123/a.txt", "a", 32}});
  std::vector<bool> seen;
  // The mark is read from inside the import, at the moment a paper is reloaded. Reading it only
  // before and after would not show that it was ever set.
  services_.papers.reloadPaper = [&seen](const CString&) { seen.push_back(PaperDownloads::localImportRunning.load()); };
  ASSERT_FALSE(PaperDownloads::localImportRunning.load());
  Run({collection});
  // Without this check the next one would also pass if the reload had not been called at all.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
  // The mark has to be taken back, or the program's end would take a finished import for a running
  // one.
  EXPECT_FALSE(PaperDownloads::localImportRunning.load());
}

TEST(FrameWatchTest, VisibleWindowGetsRefreshAndMainWindowTheNotebookCount) {
  Inbox watched, main;
  // The refresh is meant for a visible window, so the watched one is shown before the job runs.
  ShowWindow(watched.hwnd, SW_SHOW);
  JobServices s;
  s.accounts.mistakesToCorrect = [] { return 9; };  // the wrongbook's summary (client/server)
  // This flag belongs to the class, not to one job, so it is set here by hand; the job clears it.
  CCommonFrameThread::workItemOpened = true;
  std::atomic<int> mistakesToCorrect{0};  // the run's count
  auto* job = new CCommonFrameThread(s.accounts, mistakesToCorrect);
  job->window = watched.hwnd;
  job->mainWindow = main.hwnd;
  job->param = 7;
  job->Execute();
  std::vector<Posted> refresh = watched.Take();
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_EQ(refresh[0].msg, 1140u);
  EXPECT_EQ(refresh[0].wParam, 7u);
  std::vector<Posted> count = main.Take();
  // The main window gets its own message, and the count itself is in the shared number, not only
  // on its way.
  ASSERT_EQ(count.size(), 1u);
  EXPECT_EQ(count[0].msg, 1268u);
  EXPECT_EQ(mistakesToCorrect.load(), 9);
  EXPECT_FALSE(CCommonFrameThread::workItemOpened);

  // A paper's row: its publish number as a text copy with lParam 0 (127 would name a word unit).
  job = new CCommonFrameThread(s.accounts, mistakesToCorrect);
  job->window = watched.hwnd;
  job->mainWindow = main.hwnd;
  job->paperId = "5003";
  job->Execute();
  refresh = watched.Take();
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_EQ(refresh[0].msg, 1140u);
  EXPECT_EQ(refresh[0].lParam, 0);
  ASSERT_NE(refresh[0].wParam, 0u);
  // The text behind wParam now belongs to the receiver; the smart pointer frees it with delete[].
  std::unique_ptr<char[]> key(reinterpret_cast<char*>(refresh[0].wParam));
  EXPECT_STREQ(key.get(), "5003");
  // Takes away the second job's count message, so that the last check sees only what the third job
  // sent.
  main.Take();

  HWND gone = watched.hwnd;
  DestroyWindow(gone);
  // The window is already destroyed, so the inbox must not go on holding its handle.
  watched.hwnd = nullptr;
  job = new CCommonFrameThread(s.accounts, mistakesToCorrect);
  job->window = gone;
  job->mainWindow = main.hwnd;
  job->Execute();  // returns without waiting for a window that no longer exists
  // Without a window to watch, the main window is not told the count either.
  EXPECT_TRUE(main.Take().empty());
}

// The loading window and warning tip, safe to call from the pool's threads.
class LockedFrames : public RecordingOpeners {
 public:
  // Called on a pool thread while the test reads the results, so both sides take the same lock.
  // Only the closings are guarded; the recorded calls of the base class are not.
  int CloseLoading(int result) override {
    std::lock_guard<std::mutex> lock(m);
    closes.push_back(result);
    return 0;
  }
  std::vector<int> Closes() {
    std::lock_guard<std::mutex> lock(m);
    // Returns a copy made under the lock, so the caller can look at it while the job adds more.
    return closes;
  }
  std::mutex m;
  std::vector<int> closes;
};

TEST(SyncScoreTest, RefusedPostWarnsAndLoadingResultDecides) {
  LogCapture log;
  LockedFrames frames;
  const WindowOpeners openers(&frames);
  JobServices s;
  // Counted on a pool thread and read by the test, hence atomic.
  std::atomic<int> synced{0};
  s.requests.isNetworkAvailable = [] { return true; };
  s.scores.syncPaperScores = [&](const CString& no, const CString& hw) {
    EXPECT_EQ(no, "901");
    EXPECT_EQ(hw, "0");
    ++synced;
    return 0;
  };

  ThreadPool& pool = VekGlobal::GetThreadPool();
  // A destroyed pool accepts no job, which brings about the refused post. The pool is shared by
  // the process, so it is created again straight after the call and before the checks that could
  // end the test.
  pool.Destroy();
  EXPECT_EQ(ChooseScores::SyncScore(nullptr, "901", "0", s, openers), -1);
  ASSERT_TRUE(pool.Create(20, nullptr));
  ASSERT_EQ(frames.calls.size(), 1u);
  EXPECT_EQ(frames.calls[0].name, "ShowWarning");
  EXPECT_EQ(frames.calls[0].text, "网络异常, 请重试(-1001)");
  EXPECT_NE(log.Text().find("SyncScore -> 网络异常, 请重试(-1001)"), std::string::npos);

  frames.calls.clear();
  // The recorder returns this value at once instead of waiting as a window would, so SyncScore may
  // return before its job has run.
  frames.loadingResult = 0;
  EXPECT_EQ(ChooseScores::SyncScore(nullptr, "901", "0", s, openers), 0);
  // Waits for the pool's job, at most 500 times 10 ms, or 5 seconds. The loop ends early once the
  // closing is recorded.
  for (int i = 0; i < 500 && frames.Closes().size() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(synced, 1);
  EXPECT_EQ(frames.Closes(), std::vector<int>{0});
  // A loading result other than 0 makes SyncScore fail with a warning, although the job itself
  // succeeds.
  frames.loadingResult = 5;
  EXPECT_EQ(ChooseScores::SyncScore(nullptr, "901", "0", s, openers), -1);
  // The second job still uses the recorder and the counter above, so the test has to see it close
  // before these go out of scope.
  for (int i = 0; i < 500 && frames.Closes().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(frames.calls.back().name, "ShowWarning");
  EXPECT_EQ(frames.calls.back().text, "网络异常, 请重试");
}

}  // namespace

namespace {

// The reset and user-info jobs always end the loading window with the outcome code.
TEST(SmallJobsTest, ResetAndUserInfoCloseTheLoadingWindowWithTheirCode) {
  RecordingOpeners frames;
  std::vector<std::pair<int, int>> stored;
  struct Case {
    const char* name;
    int code;
    bool throws;
  } cases[] = {{"success", 0, false}, {"refused", 3, false}, {"session ended", 91007, true}};
  // Both jobs run on this thread in turn, and the recorder is emptied for each row.
  for (const Case& c : cases) {
    frames.calls.clear();
    stored.clear();
    JobServices s;
    s.scores.resetScore = [&c](const CString& setId, const CString& hw) {
      EXPECT_EQ(setId, "S1");
      EXPECT_EQ(hw, "H1");
      // The code is thrown as a plain int. The job has to catch it and close the loading window
      // with it, or the window would stay open.
      if (c.throws) throw c.code;
      return c.code;
    };
    s.accounts.changeUserInfo = [&c](const UserRow& change) {
      EXPECT_EQ(change.Grade_id, 8);
      return c.code;
    };
    s.accounts.storeCurrentUserGrade = [&stored](int year, int grade) { stored.push_back({year, grade}); };

    // Execute returns 0 whatever the outcome; the code is passed on through the loading window
    // only.
    EXPECT_EQ((new CResetScoreThread("S1", "H1", "x", s.scores, WindowOpeners(&frames)))->Execute(), 0) << c.name;
    // Only the reset service throws here, so the user-info job is left out of that row.
    if (!c.throws) {
      UserRow change;
      change.School_year_id = 2024;
      change.Grade_id = 8;
      EXPECT_EQ((new CUpdateUserInfoThread(change, s.accounts, WindowOpeners(&frames)))->Execute(), 1) << c.name;
    }
    std::vector<int> closes;
    // Takes the first number of each recorded call, whatever its name, so any further call to the
    // windows would make the lists differ.
    for (const auto& call : frames.calls) closes.push_back(call.a);
    // Round brackets mean a count and a value: one or two copies of the code, one for each job
    // that ran.
    std::vector<int> expected(c.throws ? 1 : 2, c.code);
    EXPECT_EQ(closes, expected) << c.name;
    // The new grade is stored once, and only after the server's answer was 0; a refused change
    // must not alter the local row.
    EXPECT_EQ(stored.size(), c.code == 0 ? 1u : 0u) << c.name;
  }
}

}  // namespace
