// The local service keeps its CA across restarts, so that a client that read
// the CA once (a running demo app) still trusts the restarted service.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <variant>

#include "MacCore/FileSystem.h"
#include "MacCore/HttpSession.h"
#include "ServiceSimulator.h"
#include "SimulatorFixture.h"

namespace holmvik {
namespace {

namespace fsys = std::filesystem;

std::string contentOf(const fsys::path& file) {
  // An absent file reads as an empty string, so two failed reads would compare equal; the caller
  // has to rule that out first.
  return fs::readFile(file).value_or("");
}

mode_t modeOf(const fsys::path& path) {
  struct stat st {};
  // The mask drops the file type bits and keeps the permission bits, so a regular file 0100600
  // gives 0600. A failed stat gives 0, which no check here expects.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Starts a service in `folder` and asks it for its root page through `session`.
bool answers(const fsys::path& folder, CurlHttpSession& session) {
  sim::ServiceSimulator service({folder});
  if (!service.start()) return false;
  HttpRequest request;
  request.url = "https://holmvik.localhost:" + std::to_string(service.directPort()) + "/";
  // The status is not looked at: an answer of any kind shows that the TLS handshake passed.
  return std::holds_alternative<HttpResponse>(session.send(request));
}

TEST(ServiceCa, ARestartedServiceKeepsItsPrivateCa) {
  const auto folder = testing::freshFolder("state");
  std::string firstCa;
  std::unique_ptr<CurlHttpSession> client;
  {
    // The scope ends the first service before the next one starts on the same folder, while the
    // client lives on.
    sim::ServiceSimulator service({folder});
    ASSERT_TRUE(service.start());
    firstCa = contentOf(service.ca().caCert);
    // The client reads the CA once, as the demo app does.
    client =
        std::make_unique<CurlHttpSession>(CurlHttpSession::Options{service.ca().caCert.string()});
    client->warmUp();
  }
  // Without this, the comparison after the restart could pass on two empty strings.
  ASSERT_FALSE(firstCa.empty());
  EXPECT_EQ(modeOf(folder / "ca-key.pem"), 0600u);
  EXPECT_EQ(modeOf(folder / "ca.pem"), 0600u);

  EXPECT_TRUE(answers(folder, *client)) << "the restarted service is trusted";
  EXPECT_EQ(contentOf(folder / "ca.pem"), firstCa);
  std::filesystem::remove_all(folder);
}

TEST(ServiceCa, ACaThatIsBrokenOrNotPrivateIsMadeAnew) {
  const struct {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*spoil)(const fsys::path& folder);
  } cases[] = {
      {"no key", [](const fsys::path& f) { fsys::remove(f / "ca-key.pem"); }},
      {"certificate not PEM",
       [](const fsys::path& f) { std::ofstream(f / "ca.pem", std::ios::trunc) << "nonsense"; }},
      {"key of another CA",
       [](const fsys::path& f) {
         // Lies inside the case's folder, so it is removed along with it. Its key is well formed
         // but does not belong to the certificate in `f`.
         const auto other = f / "other";
         sim::ServiceSimulator service({other});
         if (service.start())
           fsys::copy_file(other / "ca-key.pem", f / "ca-key.pem",
                           fsys::copy_options::overwrite_existing);
       }},
      {"key readable by others",
       [](const fsys::path& f) {
         // Added to the owner's bits, so 0600 becomes 0604.
         fsys::permissions(f / "ca-key.pem", fsys::perms::others_read, fsys::perm_options::add);
       }},
      {"folder writable by others",
       [](const fsys::path& f) {
         fsys::permissions(f, fsys::perms::others_write, fsys::perm_options::add);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets the same path, which freshFolder empties first, so nothing spoiled carries
    // over.
    const auto folder = testing::freshFolder("state");
    std::string firstCa;
    {
      sim::ServiceSimulator service({folder});
      ASSERT_TRUE(service.start());
      firstCa = contentOf(service.ca().caCert);
    }
    c.spoil(folder);
    sim::ServiceSimulator service({folder});
    ASSERT_TRUE(service.start());
    EXPECT_NE(contentOf(folder / "ca.pem"), firstCa);
    // Built after the second start, so the path leads to the new CA. The call below starts one
    // more service on the folder while `service` still runs.
    CurlHttpSession client({service.ca().caCert.string()});
    EXPECT_TRUE(answers(folder, client)) << "the new CA signs the new server certificate";
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace holmvik
