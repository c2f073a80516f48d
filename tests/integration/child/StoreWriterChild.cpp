// Writes one of the app's stored files again and again through the app's own
// code, for the crash-safety test that kills it at random moments:
//   store_writer_child <defaults|cache|window> <file> [writes]
// Writes one byte to standard output once it starts writing; without a count
// it writes until it is killed.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MacCore/CompanyLookup.h"
#include "MacCore/DefaultsStore.h"
#include "MacCore/WindowFrameFile.h"

namespace {

// Values of changing sizes, so that writes take changing times.
std::vector<std::uint8_t> bytesFor(unsigned long i) {
  std::vector<std::uint8_t> bytes((i * 7919) % 12000 + 1);
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(k * 31 + i);
  return bytes;
}

void writeDefaults(holmvik::FileDefaultsStore& store, unsigned long i) {
  store.set("installationID", "0F6C2B1E-6A4D-4C1B-9E0A-" + std::to_string(100000000000 + i));
  if (i % 5 == 4) {
    store.remove("company");
  } else {
    store.set("company", bytesFor(i));
  }
}

// Answers every lookup with a company named after the process and the request
// count, so that each lookup changes the cache and writes it (an unchanged
// answer would not be written).
class Answering final : public holmvik::HttpTransport {
 public:
  holmvik::HttpResult send(const holmvik::HttpRequest&) override {
    ++count_;
    const std::string n = std::to_string(::getpid()) + "-" + std::to_string(count_);
    return holmvik::HttpResponse{200,
                                 {},
                                 R"({"name":"Company )" + n + std::string(count_ % 90, 'x') +
                                     R"(","host":"c)" + n + R"(.holmvik.com"})"};
  }

 private:
  unsigned long count_ = 0;
};

// The lookup's own path to the cache: at most 400 domains, so some hundreds of entries.
void writeCache(const holmvik::CompanyLookup& lookup, unsigned long i) {
  (void)lookup.lookup("someone@d" + std::to_string(i % 400) + ".example");
}

void writeWindow(const holmvik::WindowFrameFile& frames, unsigned long i) {
  frames.save("w" + std::to_string(i % 40),
              {static_cast<int>(i % 3000 + 1), 600, i % 2 == 0, i % 3 == 0});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string kind = argv[1];
  const std::filesystem::path file = argv[2];
  const unsigned long writes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 0;
  if (kind != "defaults" && kind != "cache" && kind != "window") return 2;

  holmvik::FileDefaultsStore defaults(file);
  const holmvik::WindowFrameFile frames(file);
  const holmvik::CompanyLookup lookup("https://holmvik.com/c/", std::make_shared<Answering>(), file,
                                      "store-writer-child");
  const char ready = 'r';
  if (::write(STDOUT_FILENO, &ready, 1) != 1) return 3;
  for (unsigned long i = 0; writes == 0 || i < writes; ++i) {
    if (kind == "defaults") {
      writeDefaults(defaults, i);
    } else if (kind == "cache") {
      writeCache(lookup, i);
    } else {
      writeWindow(frames, i);
    }
  }
  return 0;
}
