#pragma once
// The advert jobs the main window's timers post to the pool, over the run's adverts (the main
// window's feeds' store, made and loaded on first use). Each is made with new, deletes itself at
// the end of Execute and returns 0 on every path.
//  - CIconADThread: the first icon advert's image to "<program folder>\Skin\Icon_Top_Tab_Mobile.png",
//    then WM_ICON_IMAGE_READY (1163) to the main window;
//  - CLogoADThread: the first logo advert's image to "<program folder>\Temp\LogoAD.png", then
//    WM_LOGO_IMAGE_READY (1164);
//  - CJumpADThread: the advert record of the current jump advert to the advert window
//    "VEKBannerly" (started from "<program folder>\Bannerly.exe" when missing; 500 ms, then up
//    to 10 more looks 500 ms apart) as UTF-16 in WM_COPYDATA; the jump position then advances.
#include <string>
#include <utility>

#include "client/server/advert_info.h"
#include "client/server/advert_store.h"
#include "client/core/program_config.h"
#include "client/core/thread_pool.h"
#include "client/core/transfer_inputs.h"
#include "client/db/resource_tables.h"
#include "platform/win/types.h"

// The icon and logo jobs are handed the main window they tell and the transfer inputs their
// image's download goes with (the run's request services').
class ResourceRows;

class CIconADThread : public ThreadRequest {
 public:
  CIconADThread(AdvertStore& adverts, HWND mainWindow, TransferInputs transfer)
      : adverts_(adverts), mainWindow_(mainWindow), transfer_(std::move(transfer)) {}
  int Execute() override;

 private:
  AdvertStore& adverts_;  // the run's, which outlives the job
  HWND mainWindow_;
  const TransferInputs transfer_;
};

class CLogoADThread : public ThreadRequest {
 public:
  CLogoADThread(AdvertStore& adverts, HWND mainWindow, TransferInputs transfer)
      : adverts_(adverts), mainWindow_(mainWindow), transfer_(std::move(transfer)) {}
  int Execute() override;

 private:
  AdvertStore& adverts_;  // the run's, which outlives the job
  HWND mainWindow_;
  const TransferInputs transfer_;
};

class CJumpADThread : public ThreadRequest {
 public:
  // Over the run's adverts, with the program's version the record carries (the run's
  // ProgramConfig::version), the test switch and port Bannerly's start follows (its testVersion and
  // testPort) and the run's resource rows (the record's active item).
  CJumpADThread(AdvertStore& adverts, const ProgramConfig& config, const ResourceRows& rows)
      : adverts_(adverts), config_(config), rows_(rows) {}
  int Execute() override;

 private:
  AdvertStore& adverts_;  // the run's, which outlives the job
  const ProgramConfig config_;  // a copy of the run's, taken when the job is made
  const ResourceRows& rows_;  // the run's, which outlive the job
};

// The advert record: 21 fields joined by ";" (url, link, id, "1", "1", resource id, version, "1",
// "1", grade, year, then ten times "1"); without an entry url and link are empty and id is "0".
// A ";" inside a field would shift Bannerly's fields: in the two addresses it is written "%3B";
// in any other field the record is refused (false, WARNING).
bool BuildAdvertRecord(const RecommendAdRow* entry, const ResourceRow& current, const CString& version,
                       CString& record);
