#include "client/core/paper_root_record.h"

#include "client/core/app_paths.h"

namespace {
CString DefaultFolder(CString data) {
  // Papers are unpacked into the data folder, one folder per publish number.
  while (!data.IsEmpty() && (data.Right(1) == "\\" || data.Right(1) == "/")) data = data.Left(data.GetLength() - 1);
  if (!data.IsEmpty()) return data;
  return AppPaths::GetAppDirectory() + "\\Paper";
}
}  // namespace

CString PaperRootRecord::Folder(const CString& dataFolder) const {
  const CString value = Get();
  return !value.IsEmpty() ? value : DefaultFolder(dataFolder);
}

CString PaperRootRecord::FolderOf(const PaperRootRecord* record, const CString& dataFolder) {
  return record != nullptr ? record->Folder(dataFolder) : DefaultFolder(dataFolder);
}
