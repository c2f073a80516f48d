/*
 * Hands a service's port and CA certificate over through files in one state folder. The publishing
 * side writes and removes the port file, while the CA file is only read here. The reader checks
 * the folder before opening either file, then takes each independently, so one may be absent
 * without the other.
 */
#include "MacCore/DemoService.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <string>
#include <system_error>

#include "MacCore/FileSystem.h"

namespace holmvik::demo {
namespace {

constexpr std::size_t kMaxPortFile = 16;
constexpr std::size_t kMaxCaFile = std::size_t{64} * 1024;

// A folder of this user, not a link, that no one else can write into: nobody
// else can swap the files in it.
bool trustedFolder(const std::filesystem::path& dir) {
  struct stat st {};
  // lstat describes a link itself, not its target, so a link to a folder fails S_ISDIR.
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Gives 0 unless the whole text is a number from 1 to 65535: "8443\n" gives 8443, "8443x" gives 0.
int parsePort(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  int port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port <= 0 || port > 65535) return 0;
  return port;
}

}  // namespace

std::filesystem::path defaultStateDir() {
  return fs::stateHome() / "holmvik-demo-service";
}

PublishedService readPublished(const std::filesystem::path& stateDir) {
  PublishedService out;
  if (stateDir.empty() || !trustedFolder(stateDir)) return out;
  if (const auto text = fs::readOwnSmallFile(stateDir / "port", kMaxPortFile)) {
    out.port = parsePort(*text);
  }
  const auto ca = stateDir / "ca.pem";
  if (const auto pem = fs::readOwnSmallFile(ca, kMaxCaFile)) {
    if (pem->find("-----BEGIN CERTIFICATE-----") != std::string::npos) out.caFile = ca;
  }
  return out;
}

bool publishPort(const std::filesystem::path& stateDir, int port) {
  if (port <= 0 || port > 65535) return false;
  // parsePort strips the line break; the longest text, "65535\n", is 6 bytes, within kMaxPortFile.
  return fs::writeFileAtomically(stateDir / "port", std::to_string(port) + "\n");
}

void withdrawPort(const std::filesystem::path& stateDir) {
  std::error_code ec;
  std::filesystem::remove(stateDir / "port", ec);
}

}  // namespace holmvik::demo
