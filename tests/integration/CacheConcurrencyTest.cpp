/*
 * Spawns six child processes that each look up five domains of their own against one simulated
 * service, all writing to the same cache file. The parent registers the companies, starts the
 * children, then loops between reading the file and collecting finished children until none is
 * left. Last it checks the exit codes and looks for each of the 30 answers in the file.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "MacCore/CompanyLookup.h"
#include "MacCore/FileSystem.h"
#include "SimulatorFixture.h"

extern char** environ;

namespace holmvik::testing {
namespace {

constexpr int kProcesses = 6;
constexpr int kDomainsEach = 5;

std::string domainOf(int process, int n) {
  return "c" + std::to_string(process) + "-d" + std::to_string(n) + ".example";
}

using CacheConcurrency = SimulatorTest;

// Several processes finishing lookups at the same moment share one cache file:
// every write leaves a whole JSON object, and no process's answer is lost.
TEST_F(CacheConcurrency, LookupsInManyProcessesMergeIntoOneValidFile) {
  for (int p = 0; p < kProcesses; ++p) {
    for (int n = 0; n < kDomainsEach; ++n) {
      sim_->lookup().setCompany(domainOf(p, n), "Company " + domainOf(p, n),
                                "c" + std::to_string(p) + "d" + std::to_string(n) + ".holmvik.com");
    }
  }
  const std::filesystem::path cacheFile = folder_ / "cache" / "answers.json";
  const std::string base = lookupBase();
  const std::string ca = sim_->ca().caCert.string();
  const std::string cache = cacheFile.string();

  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    std::vector<std::string> args{LOOKUP_CHILD, base, ca, cache};
    for (int n = 0; n < kDomainsEach; ++n) args.push_back(domainOf(p, n));
    // These pointers reach into the strings of args, so args has to be complete before they are
    // taken and stay untouched until posix_spawn returns. The closing null pointer ends the list.
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, LOOKUP_CHILD, nullptr, nullptr, argv.data(), environ), 0);
    children.push_back(pid);
  }

  // While they run, whatever is on disk is always a whole object.
  int reads = 0;
  std::size_t running = children.size();
  std::vector<bool> done(children.size(), false);
  std::vector<int> codes(children.size(), -1);
  while (running > 0) {
    // A failed read is skipped, since no child may have written the file yet. A torn write would
    // parse to a discarded value, which is not an object.
    if (const auto text = fs::readFile(cacheFile)) {
      const auto json = nlohmann::json::parse(*text, nullptr, false);
      ASSERT_TRUE(json.is_object()) << *text;
      ++reads;
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
      // A collected child must not be waited for again: waitpid would then fail instead of
      // returning its pid.
      if (done[i]) continue;
      int status = 0;
      if (::waitpid(children[i], &status, WNOHANG) == children[i]) {
        done[i] = true;
        // A child killed by a signal has no exit code, so it keeps -1 and fails the comparison
        // with zeros below.
        codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        --running;
      }
    }
  }
  EXPECT_EQ(codes, std::vector<int>(kProcesses, 0));
  RecordProperty("readsWhileRunning", reads);

  const auto json = nlohmann::json::parse(fs::readFile(cacheFile).value(), nullptr, false);
  ASSERT_TRUE(json.is_object());
  // 6 × 5 = 30 different keys: a process that overwrote another's entries instead of merging would
  // leave fewer.
  EXPECT_EQ(json.size(), static_cast<std::size_t>(kProcesses * kDomainsEach));
  for (int p = 0; p < kProcesses; ++p) {
    for (int n = 0; n < kDomainsEach; ++n) {
      const std::string key = CompanyLookup::lookupKey(domainOf(p, n));
      ASSERT_TRUE(json.contains(key)) << domainOf(p, n) << " was lost";
      EXPECT_EQ(json[key].value("name", ""), "Company " + domainOf(p, n));
    }
  }
}

}  // namespace
}  // namespace holmvik::testing
