#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "MacCore/JsValue.h"
#include "Platform/Completion.h"

namespace holmvik::fake {

// Records every call of a completion handed out by a fake, so that a test can
// check what was answered and how often. Copies share the record.
template <class T>
class Capture {
 public:
  std::function<void(T)> callback() const {
    return [state = state_](T value) { state->push_back(std::move(value)); };
  }
  // A completion that records its answer; dropped unanswered, it records
  // `fallback`, as the real backend's would answer.
  platform::Completion<void(T)> completion(T fallback) const {
    return platform::Completion<void(T)>(callback(), std::move(fallback));
  }

  std::size_t count() const { return state_->size(); }
  bool answered() const { return !state_->empty(); }
  // The first answer; throws when there is none, so a test fails clearly.
  const T& value() const {
    if (state_->empty()) throw std::logic_error("completion not called");
    return state_->front();
  }
  const std::vector<T>& all() const { return *state_; }

 private:
  std::shared_ptr<std::vector<T>> state_ = std::make_shared<std::vector<T>>();
};

// A completion without a value.
class Done {
 public:
  std::function<void()> callback() const {
    return [state = state_] { ++*state; };
  }
  platform::Completion<void()> completion() const { return callback(); }
  std::size_t count() const { return *state_; }
  bool answered() const { return *state_ > 0; }

 private:
  std::shared_ptr<std::size_t> state_ = std::make_shared<std::size_t>(0);
};

// What a script-message handler replied.
struct ScriptAnswer {
  std::optional<JsValue> value;
  std::optional<std::string> error;
  friend bool operator==(const ScriptAnswer&, const ScriptAnswer&) = default;
};

}  // namespace holmvik::fake
