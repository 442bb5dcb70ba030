#pragma once
// The advert banner of the study pages (study centre, skill advance): the local banner page of
// the "common" content folder, run with "cppSetBanner(5000,[[cover, link, id],...])" over the
// adverts of one position of the run's advert lists (AdvertStore, client/server/advert_store.h).
#include "client/server/advert_info.h"
#include "platform/mfc/cstring.h"

namespace page_banner {

// The banner script for the adverts of the position ("1" the study centre, "5" skill advance):
// every value a script string literal; a cover or link that is neither http(s) nor a local file
// is left out (the advert without a cover is skipped).
CString Script(const AdvertisementLists& lists, const char* position);
// True when the lists hold an advert of the position.
bool HasAdverts(const AdvertisementLists& lists, const char* position);
// The file address of a page of the "common" folder of the data folder handed.
CString CommonPage(const CString& dataFolder, const char* name);

}  // namespace page_banner
