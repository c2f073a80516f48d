#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "MacCore/HttpSession.h"
#include "ServiceSimulator.h"

namespace holmvik::testing {

// A folder of its own for each test, removed afterwards.
inline std::filesystem::path freshFolder(const std::string& tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("holmvik-it-" + std::to_string(::getpid()) + "-" +
                                  info->test_suite_name() + "-" + info->name() + "-" + tag);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Sends every request with a shorter time-out, so that a stalled server costs
// the test a few seconds rather than the production eight, with room for a
// slow handshake on a loaded machine.
class ShortTimeout final : public HttpTransport {
 public:
  ShortTimeout(std::shared_ptr<HttpTransport> inner, std::chrono::seconds timeout)
      : inner_(std::move(inner)), timeout_(timeout) {}
  HttpResult send(const HttpRequest& request) override {
    HttpRequest shorter = request;
    shorter.timeout = timeout_;
    return inner_->send(shorter);
  }

 private:
  std::shared_ptr<HttpTransport> inner_;
  std::chrono::seconds timeout_;
};

// Sends every request with a shorter deadline for the whole transfer, so that
// a test of a trickling server ends soon; the test checks the outcome only.
class ShortDeadline final : public HttpTransport {
 public:
  ShortDeadline(std::shared_ptr<HttpTransport> inner, std::chrono::milliseconds deadline)
      : inner_(std::move(inner)), deadline_(deadline) {}
  HttpResult send(const HttpRequest& request) override {
    HttpRequest shorter = request;
    shorter.deadline = deadline_;
    return inner_->send(shorter);
  }

 private:
  std::shared_ptr<HttpTransport> inner_;
  std::chrono::milliseconds deadline_;
};

// Answers `body` one byte every `pace` after its headers, so that the
// transfer never goes idle; ends early when the simulator stops.
inline void trickle(sim::ServiceSimulator& sim, httplib::Response& res, std::string body,
                    std::chrono::milliseconds pace) {
  res.set_chunked_content_provider("application/json",
                                   [&sim, body = std::move(body), pace, sent = std::size_t{0}](
                                       std::size_t, httplib::DataSink& sink) mutable {
                                     if (sent == body.size()) {
                                       sink.done();
                                       return true;
                                     }
                                     if (sim.pause(pace)) return false;
                                     return sink.write(body.data() + sent++, 1);
                                   });
}

// A loopback port that refuses connections: bound, never listening, and held
// so that nothing else takes it while the test runs.
class RefusingPort {
 public:
  RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  ~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// curl honours proxy variables; test traffic must stay on loopback.
inline void keepTrafficOnLoopback() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    ::unsetenv(name);
  }
}

// The simulator on loopback and a client session that trusts its CA.
class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keepTrafficOnLoopback();
    folder_ = freshFolder("state");
    sim_ = std::make_unique<sim::ServiceSimulator>(
        sim::ServiceSimulator::Options{folder_ / "service", "holmvik.localhost", 0});
    ASSERT_TRUE(sim_->start());
    session_ =
        std::make_shared<CurlHttpSession>(CurlHttpSession::Options{sim_->ca().caCert.string()});
  }
  void TearDown() override {
    sim_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::string lookupBase() const { return sim_->origin("holmvik.localhost") + "/c/"; }

  std::filesystem::path folder_;
  std::unique_ptr<sim::ServiceSimulator> sim_;
  std::shared_ptr<CurlHttpSession> session_;
};

}  // namespace holmvik::testing
