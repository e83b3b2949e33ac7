#include "Platform/Foundation/Detail/CurlResults.h"

#include <algorithm>

#include "Platform/Foundation/URLSession.h"

namespace foundation::detail {

namespace {

constexpr CurlResultCode row(CURLcode result, std::int64_t code) { return {result, code, code}; }

constexpr CurlResultCode kTable[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, URLError::unsupportedURL, URLError::badServerResponse},
    row(CURLE_URL_MALFORMAT, URLError::badURL),
    row(CURLE_COULDNT_RESOLVE_PROXY, URLError::cannotFindHost),
    row(CURLE_COULDNT_RESOLVE_HOST, URLError::cannotFindHost),
    row(CURLE_COULDNT_CONNECT, URLError::cannotConnectToHost),
    row(CURLE_WEIRD_SERVER_REPLY, URLError::badServerResponse),
    row(CURLE_HTTP2, URLError::networkConnectionLost),
    row(CURLE_PARTIAL_FILE, URLError::networkConnectionLost),
    {CURLE_OUT_OF_MEMORY, URLError::unknown, URLError::badServerResponse},
    row(CURLE_OPERATION_TIMEDOUT, URLError::timedOut),
    row(CURLE_SSL_CONNECT_ERROR, URLError::secureConnectionFailed),
    row(CURLE_TOO_MANY_REDIRECTS, URLError::httpTooManyRedirects),
    row(CURLE_GOT_NOTHING, URLError::networkConnectionLost),
    row(CURLE_SEND_ERROR, URLError::networkConnectionLost),
    row(CURLE_RECV_ERROR, URLError::networkConnectionLost),
    row(CURLE_SSL_CERTPROBLEM, URLError::secureConnectionFailed),
    row(CURLE_SSL_CIPHER, URLError::secureConnectionFailed),
    row(CURLE_PEER_FAILED_VERIFICATION, URLError::serverCertificateUntrusted),
    row(CURLE_BAD_CONTENT_ENCODING, URLError::cannotDecodeContentData),
    row(CURLE_FILESIZE_EXCEEDED, URLError::dataLengthExceedsMaximum),
    row(CURLE_SSL_CACERT_BADFILE, URLError::secureConnectionFailed),
    row(CURLE_HTTP2_STREAM, URLError::networkConnectionLost),
};

}  // namespace

std::span<const CurlResultCode> curlResultCodes() { return kTable; }

std::int64_t urlErrorCode(CURLcode result, bool whileAnswering) {
  const auto* found = std::find_if(std::begin(kTable), std::end(kTable),
                                   [result](const CurlResultCode& entry) { return entry.result == result; });
  if (found == std::end(kTable)) return URLError::unknown;
  return whileAnswering ? found->codeWhileAnswering : found->code;
}

}  // namespace foundation::detail
