#pragma once

#include <memory>

#include "MacCore/HttpSession.h"
#include "Platform/ProxyResolver.h"

namespace holmvik {

// Sends each request through the proxies the system names for its URL, the
// same decision the web view follows. The resolver is asked in send(), so on
// the thread that sends, never on the main thread.
class SystemProxyTransport final : public HttpTransport {
 public:
  SystemProxyTransport(std::shared_ptr<HttpTransport> inner,
                       std::shared_ptr<platform::ProxyResolver> resolver)
      : inner_(std::move(inner)), resolver_(std::move(resolver)) {}

  HttpResult send(const HttpRequest& request) override {
    HttpRequest decided = request;
    if (resolver_) decided.proxies = resolver_->proxiesFor(request.url);
    return inner_->send(decided);
  }
  void warmUp() override { inner_->warmUp(); }

 private:
  std::shared_ptr<HttpTransport> inner_;
  std::shared_ptr<platform::ProxyResolver> resolver_;
};

}  // namespace holmvik
