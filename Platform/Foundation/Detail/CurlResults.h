#pragma once

// How the URL session names the result of a failed libcurl transfer: one row per result it tells apart,
// every other result standing for `URLError::unknown`.

#include <curl/curl.h>

#include <cstdint>
#include <span>

namespace foundation::detail {

// `code` is what the result means in general; `codeWhileAnswering` what it means while the server's
// answer is being read (the request went out and no complete header block came back): an answer that
// is not HTTP is refused by libcurl as an unsupported protocol, and a header line beyond its limit of
// 100 KiB as out of memory, both of which are then a bad server response.
struct CurlResultCode {
  CURLcode result;
  std::int64_t code;
  std::int64_t codeWhileAnswering;
};

// The table, in the order of libcurl's results.
std::span<const CurlResultCode> curlResultCodes();

// The `NSURLErrorDomain` code of a failed transfer's result.
std::int64_t urlErrorCode(CURLcode result, bool whileAnswering);

}  // namespace foundation::detail
