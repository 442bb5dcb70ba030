#pragma once
// Whether an address answers: an http or https GET that ends in status 200 or 302 (redirects are
// not followed), within 5 s to connect and 10 s in all. Blocks: Bannerly calls it on a worker.
#include <string>

bool CheckUrl(const std::string& url);
