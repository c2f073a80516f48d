#pragma once

#include <cassert>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace holmvik::platform {

template <class Signature>
class UniqueFunction;

// A move-only callable: it may own what cannot be copied, such as a
// Completion. (std::move_only_function arrives only with C++23.)
template <class R, class... Args>
class UniqueFunction<R(Args...)> {
 public:
  UniqueFunction() = default;
  UniqueFunction(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <class F>
  requires(!std::same_as<std::decay_t<F>, UniqueFunction> && std::is_invocable_r_v<R, F&, Args...>)
      UniqueFunction(F f)  // NOLINT(google-explicit-constructor)
      : callable_(std::make_unique<Callable<F>>(std::move(f))) {}

  UniqueFunction(UniqueFunction&&) noexcept = default;
  UniqueFunction& operator=(UniqueFunction&&) noexcept = default;

  explicit operator bool() const { return callable_ != nullptr; }
  R operator()(Args... args) const { return callable_->call(std::forward<Args>(args)...); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual R call(Args&&... args) = 0;
  };
  template <class F>
  struct Callable final : Base {
    explicit Callable(F f) : function(std::move(f)) {}
    R call(Args&&... args) override { return std::invoke(function, std::forward<Args>(args)...); }
    F function;
  };
  std::unique_ptr<Base> callable_;
};

template <class Signature>
class Completion;

// The answer to one asynchronous question, given at most once.
//
// Rules:
// - It is move-only, so exactly one owner can answer.
// - Calling it answers and spends it; a later call does nothing, and a debug
//   build stops there, because a second answer is a bug at the calling site.
// - Dropping it unanswered answers the fallback that its maker chose, so that a
//   lost completion still ends the question in the safe way (ignore the
//   navigation, deny the permission, cancel the download or the panel).
// - An empty completion (default-constructed or moved from) answers nothing.
template <class... Args>
class Completion<void(Args...)> {
 public:
  Completion() = default;
  // `fallback` is what dropping the completion unanswered answers; a
  // completion without arguments just runs. One without arguments converts
  // from a plain callable.
  template <class F>
  requires(!std::same_as<std::decay_t<F>, Completion> && std::is_invocable_v<F&, Args...>)
      Completion(F function, std::decay_t<Args>... fallback)  // NOLINT(google-explicit-constructor)
      : function_(std::move(function)), fallback_(std::in_place, std::move(fallback)...) {}

  Completion(Completion&& other) noexcept
      : function_(std::move(other.function_)),
        fallback_(std::move(other.fallback_)),
        answered_(other.answered_) {
    other.function_ = nullptr;
  }
  Completion& operator=(Completion&& other) noexcept {
    if (this != &other) {
      drop();
      function_ = std::move(other.function_);
      other.function_ = nullptr;
      fallback_ = std::move(other.fallback_);
      answered_ = other.answered_;
    }
    return *this;
  }
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;
  ~Completion() { drop(); }

  // True until it has been answered (or if it never had anything to answer).
  bool pending() const { return static_cast<bool>(function_); }

  void operator()(Args... args) {
    if (!function_) {
      assert(!answered_ && "a completion was answered twice");
      return;
    }
    answered_ = true;
    auto function = std::move(function_);
    function_ = nullptr;
    function(std::forward<Args>(args)...);
  }

 private:
  void drop() {
    if (!function_ || !fallback_) return;
    std::apply(*this, std::move(*fallback_));
  }

  UniqueFunction<void(Args...)> function_;
  std::optional<std::tuple<std::decay_t<Args>...>> fallback_;
  bool answered_ = false;
};

}  // namespace holmvik::platform
