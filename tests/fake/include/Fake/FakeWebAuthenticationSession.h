#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Dispatcher.h"
#include "Platform/WebAuthenticationSession.h"
#include "Platform/Window.h"

namespace holmvik::fake {

// The record of one web-authentication session. The platform keeps it after
// the session object it handed out is gone, so a test can still finish it.
class FakeWebAuthenticationSession {
 public:
  FakeWebAuthenticationSession(platform::Dispatcher& dispatcher,
                               platform::WebAuthenticationRequest asked,
                               std::shared_ptr<platform::Window> over)
      : request(std::move(asked)), anchor(std::move(over)), dispatcher_(dispatcher) {}

  // The user finishes the sign-in with a callback URL, or the session ends
  // with an error. The answer is posted; false when the session was never
  // started, could not start, or has already answered.
  bool complete(const std::string& callbackURL);
  bool fail(platform::WebAuthenticationError error);

  bool waiting() const { return done_.pending(); }
  // The user cancels the wait that stays after the callback; the cancel is
  // posted. False when no such wait is on screen.
  bool cancelWait();
  // Whether the wait stays on screen after the callback, right now.
  bool finishing() const { return finishing_; }

  const platform::WebAuthenticationRequest request;
  const std::shared_ptr<platform::Window> anchor;
  bool canStart = true;  // what start() answers
  std::size_t startCount = 0;
  bool released = false;  // the session object handed out was destroyed

  // What the handed-out session object calls.
  bool start(platform::Completion<void(platform::WebAuthenticationResult)> done);
  void waitAfterCallback(platform::UniqueFunction<void()> cancelled) {
    cancelWait_ = std::move(cancelled);
  }
  void endWait() { finishing_ = false; }

 private:
  bool answer(platform::WebAuthenticationResult result);

  platform::Dispatcher& dispatcher_;
  platform::Completion<void(platform::WebAuthenticationResult)> done_;
  platform::UniqueFunction<void()> cancelWait_;
  bool finishing_ = false;
};

// The object handed to the application: forwards to the shared record.
class FakeWebAuthenticationSessionHandle final : public platform::WebAuthenticationSession {
 public:
  explicit FakeWebAuthenticationSessionHandle(std::shared_ptr<FakeWebAuthenticationSession> record)
      : record_(std::move(record)) {}
  ~FakeWebAuthenticationSessionHandle() override {
    record_->released = true;
    record_->endWait();
  }

  bool start(platform::Completion<void(platform::WebAuthenticationResult)> done) override {
    return record_->start(std::move(done));
  }
  void waitAfterCallback(platform::UniqueFunction<void()> cancelled) override {
    record_->waitAfterCallback(std::move(cancelled));
  }
  void endWait() override { record_->endWait(); }

 private:
  std::shared_ptr<FakeWebAuthenticationSession> record_;
};

}  // namespace holmvik::fake
