/*
 * Sorts curl's many result codes into the few kinds of transport error that callers tell apart.
 */
#include "CurlErrors.h"

namespace holmvik {

TransportError transportErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return TransportError::timeout;
    case CURLE_COULDNT_CONNECT:
      return TransportError::connect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return TransportError::resolve;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return TransportError::tls;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return TransportError::protocol;
    case CURLE_FILESIZE_EXCEEDED:
      return TransportError::tooLarge;
    // curl reports this when the progress callback returns non-zero. onProgress() in
    // CurlTransfer.cpp does so for an abort and for an idle time-out, so the code alone does not
    // tell the two apart.
    case CURLE_ABORTED_BY_CALLBACK:
      return TransportError::aborted;
    // CURLE_OK lands here too, so the function is meaningful for failed transfers only. So does
    // CURLE_WRITE_ERROR, which curl reports when onBody() cuts a body that is too long.
    default:
      return TransportError::other;
  }
}

}  // namespace holmvik
