#pragma once
// TransferLookups: the run's two look-ups of a download's host (CCurlEx::DownloadFile,
// client/server/curl_ex.h): the resolver of the host name (none held: the system's) and, for a
// host the resolver does not find, the look-up of its addresses through the service (the run's
// asks "system/hostname" with its request services, CNetCheck::ResolveHostByService; none held:
// no look-up, the download goes to the name). The run's application context owns the one record
// (AppContext::transferLookups, filled by the job services' install); the request services carry
// it (JobServices::Requests::lookups) and the downloads are handed a copy (TransferInputs). Tests
// hold their own. It does not change once made.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/cstring.h"

class TransferLookups {
 public:
  using HostResolver = std::function<std::string(const std::string& host)>;
  using ServiceHostLookup = std::function<std::vector<CString>(const CString& host)>;

  // Holds none: the system's resolver, no look-up through the service.
  TransferLookups() = default;
  TransferLookups(HostResolver resolver, ServiceHostLookup serviceLookup)
      : resolver_(std::move(resolver)), serviceLookup_(std::move(serviceLookup)) {}

  // A copy of the look-ups handed (one that holds none for null), for a job that may outlive the
  // holder that handed them.
  static TransferLookups CopyOf(const TransferLookups* lookups) {
    return lookups != nullptr ? *lookups : TransferLookups();
  }

  // The resolver held (empty: the system's is asked).
  const HostResolver& Resolver() const { return resolver_; }
  // The addresses the service gives for the host; none when no look-up is held.
  std::vector<CString> LookUpByService(const CString& host) const {
    return serviceLookup_ ? serviceLookup_(host) : std::vector<CString>();
  }

 private:
  HostResolver resolver_;
  ServiceHostLookup serviceLookup_;
};
