#pragma once

// One curl transfer's state and the callbacks curl calls during it: the
// answer's headers and body within their bounds, progress for the idle
// time-out, and the process-wide abort.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "MacCore/HttpSession.h"
#include "MacCore/ResponseHeaders.h"

namespace holmvik::curltransfer {

// Owns a header list; append() keeps the list valid when curl cannot grow it.
class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(list_); }

  bool append(const std::string& line) {
    curl_slist* grown = curl_slist_append(list_, line.c_str());
    if (!grown) return false;
    list_ = grown;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// Transfers under way in the process, so that abortAllTransfers() can wake
// them. A transfer started before an abort carries an older generation.
struct InFlight {
  std::atomic<std::uint64_t> generation{0};
  std::mutex mutex;
  std::set<CURLM*> multis;
};

InFlight& inFlight();

using Clock = std::chrono::steady_clock;

struct Transfer {
  Transfer(const HttpRequest& request, std::chrono::seconds idleLimit, std::uint64_t startedIn)
      : headers(CurlHttpSession::kMaxHeaderBytes),
        maxBodyBytes(request.maxBodyBytes),
        idleTimeout(idleLimit),
        generation(startedIn),
        cancelled(request.cancelled) {}
  ResponseHeaders headers;
  std::string body;
  std::size_t maxBodyBytes;
  bool bodyCut = false;

  // Progress: any byte of the request or the response moved once connected.
  // Until then the connect time-out applies.
  std::chrono::seconds idleTimeout;
  bool connected = false;
  Clock::time_point lastProgress = Clock::now();
  curl_off_t uploaded = 0;
  bool timedOut = false;

  std::uint64_t generation;
  std::shared_ptr<const std::atomic<bool>> cancelled;

  bool aborted() const {
    return inFlight().generation.load(std::memory_order_relaxed) != generation ||
           (cancelled && cancelled->load(std::memory_order_relaxed));
  }
  void moved() { lastProgress = Clock::now(); }
  void checkIdle(curl_off_t uploadedNow) {
    if (uploadedNow != uploaded) {
      uploaded = uploadedNow;
      moved();
    } else if (connected && Clock::now() - lastProgress >= idleTimeout) {
      timedOut = true;
    }
  }
};

// Points curl's callbacks at `transfer`; false when curl refuses one.
bool setCallbacks(CURL* h, Transfer& transfer);

// Drives one transfer to its end; none when it was aborted.
std::optional<CURLcode> runToEnd(CURLM* multi, CURL* h, Transfer& transfer);

}  // namespace holmvik::curltransfer
