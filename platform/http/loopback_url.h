#pragma once
// Whether an address names this machine: what a sender may reach over plain http, since nothing it
// sends there leaves the machine.
#include <string_view>

#include "platform/base/export.h"

// True for an http or https address (any letter case) whose host is "localhost", an IPv4
// address 127.x.x.x or "[::1]", with or without a port; false for anything else, an address with
// credentials ("user@host") included.
VEK_EXPORT bool IsLoopbackUrl(std::string_view url);
