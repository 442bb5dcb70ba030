#pragma once
// The folder the papers are unpacked under (one folder per publish number), one per run
// (AppContext::paperRoot), handed through the score services (JobServices::Scores::paperRoot):
// every item window copies it when it is created and builds its view, material and answer paths
// under it; the file scoring sends back only resource texts inside it. Unless set, the data folder
// handed (the run's configuration's, where the paper jobs unpack), or without one the program
// folder's "\Paper".
#include "client/core/locked_record.h"
#include "platform/mfc/cstring.h"

class PaperRootRecord : public LockedRecord<CString> {
 public:
  // The folder set, else the default above.
  CString Folder(const CString& dataFolder) const;
  // The folder of the record handed; none handed: the default.
  static CString FolderOf(const PaperRootRecord* record, const CString& dataFolder);
};
