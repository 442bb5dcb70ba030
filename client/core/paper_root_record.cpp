#include "client/core/paper_root_record.h"

#include "client/core/app_paths.h"
#include "client/core/data_folder.h"

namespace {
CString DefaultFolder() {
  // Papers are unpacked into the data folder, one folder per publish number.
  CString data = DataFolder::GetDataFolder();
  while (!data.IsEmpty() && (data.Right(1) == "\\" || data.Right(1) == "/")) data = data.Left(data.GetLength() - 1);
  if (!data.IsEmpty()) return data;
  return AppPaths::GetAppDirectory() + "\\Paper";
}
}  // namespace

CString PaperRootRecord::Folder() const {
  const CString value = Get();
  return !value.IsEmpty() ? value : DefaultFolder();
}

CString PaperRootRecord::FolderOf(const PaperRootRecord* record) {
  return record != nullptr ? record->Folder() : DefaultFolder();
}
