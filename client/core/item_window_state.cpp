#include "client/core/item_window_state.h"

#include "client/core/app_paths.h"
#include "client/core/data_folder.h"


bool HomeworkReviewMode = false;

namespace {
// Never destroyed: download jobs still running while the process ends read it.
CString& PaperRootValue() {
  static CString* value = new CString;
  return *value;
}
}  // namespace

CString PaperRootDir() {
  const CString& value = PaperRootValue();
  if (!value.IsEmpty()) return value;
  // Papers are unpacked into the data folder, one folder per publish number.
  CString data = DataFolder::GetDataFolder();
  while (!data.IsEmpty() && (data.Right(1) == "\\" || data.Right(1) == "/")) data = data.Left(data.GetLength() - 1);
  if (!data.IsEmpty()) return data;
  return AppPaths::GetAppDirectory() + "\\Paper";
}

void SetPaperRootDir(const CString& folder) { PaperRootValue() = folder; }
