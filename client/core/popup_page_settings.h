#pragma once
// The addresses of the customer-service and report pages the small pop-ups load, with the
// customer service's config ids. The defaults are the service's hosts; a member of the run's
// configuration (ProgramConfig::popupPages), read as a copy by the frames it is handed to.
#include "platform/mfc/cstring.h"

struct PopupPageSettings {
  CString customerServiceTest = "https://kefu-test.norvanevek.cn";
  CString customerServiceProduction = "https://kefu.norvanevek.cn";
  CString customerConfigTest = "1000000000001";
  CString customerConfigProduction = "1000000000002";
  CString reportTest = "https://jk-test.norvanevek.cn";
  CString reportProduction = "https://jk.norvanevek.cn";
  CString reportProduction2 = "https://jk2.norvanevek.cn";
};
