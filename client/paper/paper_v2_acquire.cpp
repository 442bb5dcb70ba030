#include "client/paper/paper_v2_acquire.h"

#include <string>

#include "client/core/file_util.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/md5.h"
#include "client/core/string_util.h"
#include "client/db/resource_tables.h"
#include "client/paper/paper_util.h"
#include "client/paper/paper_v2_util.h"
#include "client/server/download_file.h"
#include "platform/win/file.h"

using namespace PaperV2;

namespace {

// Which package each folder of the paper holds under this structure. The folders are named by
// place, so two structures of one set (the list's, and a wrongbook's that lists fewer items or
// another order) put different packages under the same folder names: a paper found complete
// under one is not complete under the other.
std::string Layout(const PaperStruct& paper) {
  std::string out;
  for (const auto& tpl : paper.templates) {
    out += tpl->folder.str() + "=" + tpl->md5.str() + "\n";
    for (const auto& c : tpl->contents) {
      out += c->folder.str() + "=" + c->md5.str() + "\n";
      out += c->pprFolder.str() + "=" + c->pprMd5.str() + "\n";
    }
  }
  return out;
}

}  // namespace

bool CPaperV2Acquire::CheckMd5(const CString& md5, const CString& path) {
  std::string digest = CFileHash::FileMD5(path.str());
  return !digest.empty() && CString(digest).CompareNoCase(md5) == 0;
}

int CPaperV2Acquire::CheckAll() const {
  if (!paper_) return 0;
  for (auto& tpl : paper_->templates) {
    if (!CheckMd5(tpl->md5, tpl->zipPath) || !LocalFiles::DirectoryExists(tpl->folder)) return 1;
    for (auto& c : tpl->contents) {
      if (!CheckMd5(c->md5, c->zipPath) || !CheckMd5(c->pprMd5, c->pprZipPath)) return 1;
      if (!LocalFiles::DirectoryExists(c->folder) || !LocalFiles::DirectoryExists(c->pprFolder)) return 1;
    }
  }
  return 0;
}

namespace {

// What a failed or damaged transfer left is not the package: the paper folder keeps none of it.
void RemovePackage(const CString& zipPath) { win::RemoveFile(win::ResolvePath(zipPath.str())); }

}  // namespace

bool CPaperV2Acquire::DownloadAll() {
  if (!paper_) return false;
  CPathUtil::CreateDirectories(paper_->zipRoot);
  int total = 0;
  for (auto& tpl : paper_->templates) total += 1 + 2 * static_cast<int>(tpl->contents.size());
  if (total == 0) total = 1;
  int done = 0;
  auto scaled = [&](int base) {
    return Progress([this, base, total](bool fromNetwork, float p) {
      if (progress_) progress_(fromNetwork, (base + p) / static_cast<float>(total));
    });
  };
  for (auto& tpl : paper_->templates) {
    if (!DownloadTemplate(*tpl, scaled(done * 100))) return false;
    done += 1;
    for (auto& c : tpl->contents) {
      if (!DownloadContent(*c, scaled(done * 100), scaled(done * 100 + 100))) return false;
      done += 2;
    }
  }
  if (states_ != nullptr) states_->Store(paper_->setId, 0, Layout(*paper_));
  return true;
}

bool CPaperV2Acquire::DownloadTemplate(const Template& tpl, const Progress& progress) {
  return DownloadPackage(tpl.url, tpl.md5, tpl.zipPath, tpl.folder, progress);
}

bool CPaperV2Acquire::DownloadContent(const Content& content, const Progress& contentProgress,
                                      const Progress& pprProgress) {
  return DownloadPackage(content.url, content.md5, content.zipPath, content.folder, contentProgress) &&
         DownloadPackage(content.pprUrl, content.pprMd5, content.pprZipPath, content.pprFolder, pprProgress);
}

bool CPaperV2Acquire::DownloadPackage(const CString& url, const CString& md5, const CString& zipPath,
                                      const CString& unzipDir, const Progress& progress) {
  auto report = [&](bool fromNetwork, float p) {
    if (progress) progress(fromNetwork, p);
  };
  if (CheckMd5(md5, zipPath)) {
    report(false, 100);
  } else {
    downloader_.SetConnectTimeout(60);
    downloader_.SetTimeout(3600);
    auto onPercent = [&](double p) { report(true, static_cast<float>(p)); };
    if (!downloader_.DownloadFile(url.str(), zipPath.str(), false, onPercent)) {
      downloader_.Reset();
      CString fileUrl = CDownLoadFile::FileHostUrl(url);
      VEK_LOG(LOG_WARNING, "[paperv2 acquire failed], change cdn to file, url->%s",
              RedactSecrets(fileUrl.GetString()).c_str());
      VEK_LOG(LOG_WARNING, "[paperv2 acquire failed], change cdn to file, localpath->%s", zipPath.GetString());
      if (!downloader_.DownloadFile(fileUrl.str(), zipPath.str(), false, onPercent)) {
        RemovePackage(zipPath);
        return false;
      }
    }
    if (!CheckMd5(md5, zipPath)) {
      VEK_LOG(LOG_ERROR, "[paperv2 acquire failed] localpath->%s", zipPath.GetString());
      VEK_LOG(LOG_ERROR, "[paperv2 acquire failed] url->%s", RedactSecrets(url.GetString()).c_str());
      RemovePackage(zipPath);
      return false;
    }
    // A new package replaces whatever its folder held (another package of the set that a
    // structure of another order put there): no file of that one stays to be read as this one's.
    if (LocalFiles::DirectoryExists(unzipDir)) CPathUtil::DeleteDirectory(unzipDir);
  }
  CPathUtil::CreateDirectories(unzipDir);
  CString password;
  CPaperUtil::CheckTrailer(zipPath, password);
  return CZipUnzipUtil::Unzip(zipPath, unzipDir, password) == 0;
}

void CPaperV2Acquire::ReadDescription(const ResourceDetailRow& row, const CString& dataFolder, PaperStruct& out) {
  if (!row.Structs.IsEmpty()) {
    CPaperV2Util::ReadSetTemplates(dataFolder, row.Structs, row.BaseURL, row.PaperPubNo, row.PaperName, row.Type, out);
  } else if (row.Struct.IsEmpty()) {
    throw FormatError{"paper struct is empty"};
  } else {
    CPaperV2Util::ReadSetJson(dataFolder, row.Struct, row.BaseURL, row.Type, out);
  }
}

int CPaperV2Acquire::CheckPaper(PaperStateCache& states, const CString& dataFolder, const CString& paperId,
                                bool force) {
  try {
    ResourceDetailRow row;
    CResourceDetailTable::getRowByPubNo(paperId, &row, "", true, "");
    CPaperV2Acquire check;
    check.paper_ = std::make_shared<PaperStruct>();
    ReadDescription(row, dataFolder, *check.paper_);
    std::string layout = Layout(*check.paper_);
    const std::optional<PaperStateCache::Entry> entry = states.Find(paperId);
    // A paper that needs a download needs it under any structure; one found complete is complete
    // only under the structure it was found for.
    if (entry && !force && (entry->state != 0 || entry->layout == layout)) return entry->state;
    return states.CheckAndStore(paperId, std::move(layout), [&check] { return check.CheckAll(); });
  } catch (const FormatError& e) {
    VEK_LOG(LOG_ERROR, "%s", e.text.c_str());
  } catch (...) {
    VEK_LOG(LOG_ERROR, "paper state check failed: %s", paperId.GetString());
  }
  const std::optional<PaperStateCache::Entry> entry = states.Find(paperId);
  return entry ? entry->state : 0;
}
