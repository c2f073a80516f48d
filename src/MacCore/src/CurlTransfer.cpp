#include "CurlTransfer.h"

namespace holmvik::curltransfer {
namespace {

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (bytes > transfer->maxBodyBytes - transfer->body.size()) {
    // Reading stops here; the status and headers are all in already.
    transfer->bodyCut = true;
    transfer->body.clear();
    return 0;  // anything but `bytes` ends the transfer
  }
  transfer->body.append(data, bytes);
  transfer->moved();
  return bytes;
}

// Called once per header line of every response curl reads, interim ones included.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->moved();
  return transfer->headers.addLine(std::string_view(data, bytes)) ? bytes : 0;
}

// Called once the connection (TLS included) is up, right before the request goes out.
int onConnected(void* user, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->connected = true;
  transfer->moved();
  return CURL_PREREQFUNC_OK;
}

// Called at least once a second while a transfer runs, idle or not.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->checkIdle(uploaded);
  return transfer->aborted() || transfer->timedOut ? 1 : 0;
}

}  // namespace

InFlight& inFlight() {
  static InFlight registry;
  return registry;
}

bool setCallbacks(CURL* h, Transfer& transfer) {
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
  };
  set(CURLOPT_WRITEFUNCTION, &onBody);
  set(CURLOPT_WRITEDATA, &transfer);
  set(CURLOPT_HEADERFUNCTION, &onHeader);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, &onProgress);
  set(CURLOPT_XFERINFODATA, &transfer);
  set(CURLOPT_PREREQFUNCTION, &onConnected);
  set(CURLOPT_PREREQDATA, &transfer);
  return ok;
}

std::optional<CURLcode> runToEnd(CURLM* multi, CURL* h, Transfer& transfer) {
  while (true) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
    std::optional<CURLcode> code;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == h) code = message->data.result;
    }
    if (code) return code;
    if (transfer.aborted()) return std::nullopt;
    transfer.checkIdle(transfer.uploaded);
    if (transfer.timedOut) return CURLE_OPERATION_TIMEDOUT;
    // Wakes on socket activity, curl's own timers, or curl_multi_wakeup().
    if (curl_multi_poll(multi, nullptr, 0, 250, nullptr) != CURLM_OK) return CURLE_FAILED_INIT;
  }
}

}  // namespace holmvik::curltransfer
