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

  const platform::WebAuthenticationRequest request;
  const std::shared_ptr<platform::Window> anchor;
  bool canStart = true;  // what start() answers
  std::size_t startCount = 0;
  bool released = false;  // the session object handed out was destroyed

  // What the handed-out session object calls.
  bool start(platform::Completion<void(platform::WebAuthenticationResult)> done);

 private:
  bool answer(platform::WebAuthenticationResult result);

  platform::Dispatcher& dispatcher_;
  platform::Completion<void(platform::WebAuthenticationResult)> done_;
};

// The object handed to the application: forwards to the shared record.
class FakeWebAuthenticationSessionHandle final : public platform::WebAuthenticationSession {
 public:
  explicit FakeWebAuthenticationSessionHandle(std::shared_ptr<FakeWebAuthenticationSession> record)
      : record_(std::move(record)) {}
  ~FakeWebAuthenticationSessionHandle() override { record_->released = true; }

  bool start(platform::Completion<void(platform::WebAuthenticationResult)> done) override {
    return record_->start(std::move(done));
  }

 private:
  std::shared_ptr<FakeWebAuthenticationSession> record_;
};

}  // namespace holmvik::fake
