#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace holmvik::sim {

// gzip as a host of pre-compressed files sends it (Content-Encoding: gzip).
std::string gzip(std::string_view text);

// A gzip stream of zero bytes made on the fly, a piece at a time: a few KiB
// on the wire for every MiB it decodes to, as a "gzip bomb" is.
class GzipZeros {
 public:
  explicit GzipZeros(std::uint64_t decodedBytes);
  ~GzipZeros();
  GzipZeros(const GzipZeros&) = delete;
  GzipZeros& operator=(const GzipZeros&) = delete;

  // The next compressed piece; empty once the stream has ended.
  std::string next();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::uint64_t left_;
  bool ended_ = false;
};

}  // namespace holmvik::sim
