// A workspace whose server takes the connection and never answers: past the
// request's time-out the web view stops waiting and the not-answering page
// stands in for the address.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "WebTestKit.h"

namespace holmvik::e2e {
namespace {

// A loopback port whose connections the kernel completes and nobody reads.
class SilentPort {
 public:
  SilentPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentPort() {
    if (socket_ >= 0) ::close(socket_);
  }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;

  int port() const { return port_; }

 private:
  int socket_;
  int port_ = 0;
};

using WebViewLoad = WebViewTest;

TEST_F(WebViewLoad, NoAnswerWithinTheRequestsTimeOutShowsTheNotAnsweringPage) {
  const SilentPort silent;
  ASSERT_NE(silent.port(), 0);
  const auto context = gtk::WebKitContext::create({}, testDispatcher());
  platform::WebViewConfiguration configuration;
  configuration.failurePages.notAnswering =
      "<!doctype html><title>Not answering</title><p id=\"failed\">No answer</p>";
  const auto view = context->makeWebView(configuration);
  const TestWindow window(*view);
  const std::string address = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";

  view->load(platform::URLRequest{address, 1});
  EXPECT_TRUE(waitForValue(*view, "document.getElementById('failed') !== null", "true"));
  // The page stands in for the address, so that Reload asks the server again.
  EXPECT_EQ(view->url(), address);
}

}  // namespace
}  // namespace holmvik::e2e
