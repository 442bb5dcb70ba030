#pragma once
// TransferInputs: what a download of the run is handed (CDownLoadFile::DownloadFile and
// EnsureLocalCopy, client/server/download_file.h), as copies, so a job that may run after the
// window or handler that started it is gone keeps its own: the run's network test (nothing is
// tried without a network), the post switch of the run's configuration
// (ProgramConfig::PostToServer_Flag: anything but "1" stops the download) and the run's look-ups
// of the host (TransferLookups). The request services make it from what they carry
// (JobServices::Requests::Transfer); a holder of no request services is handed one by its maker.
// Made empty: the system's network test, the switch "1", no look-ups of its own.
#include "client/core/network_test.h"
#include "client/core/program_config.h"
#include "client/core/transfer_lookups.h"
#include "platform/mfc/cstring.h"

struct TransferInputs {
  NetworkTest network;
  CString postSwitch = ProgramConfigRecord::PostToServerFlag(nullptr);
  TransferLookups lookups;
  // The run's data folder, under whose "download" the local copies are kept.
  CString dataFolder;

  // Copies of the run's records handed (null: the system's test, "1", none, empty).
  static TransferInputs Of(const NetworkTest* network, const ProgramConfigRecord* config,
                           const TransferLookups* lookups) {
    return TransferInputs{NetworkTest::CopyOf(network), ProgramConfigRecord::PostToServerFlag(config),
                          TransferLookups::CopyOf(lookups), ProgramConfigRecord::DataFolder(config)};
  }
  // Whether the switch lets the transfer go.
  bool PostAllowed() const { return postSwitch == "1"; }
};
