#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Platform/ProxyResolver.h"

namespace holmvik::fake {

// Answers every address with `answer` ("direct://" unless a test sets
// another) and keeps the addresses asked about. Any thread.
class FakeProxyResolver final : public platform::ProxyResolver {
 public:
  std::vector<std::string> proxiesFor(const std::string& url) override {
    std::lock_guard lock(mutex_);
    asked_.push_back(url);
    return answer_;
  }
  void setAnswer(std::vector<std::string> answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }
  std::vector<std::string> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> answer_{"direct://"};
  std::vector<std::string> asked_;
};

}  // namespace holmvik::fake
