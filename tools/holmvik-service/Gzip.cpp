#include "Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace holmvik::sim {
namespace {

// 15 window bits, plus 16 for the gzip wrapper rather than zlib's.
constexpr int kGzipWindowBits = 15 + 16;

}  // namespace

struct GzipZeros::Stream {
  z_stream z{};
  bool open = false;
};

std::string gzip(std::string_view text) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return {};
  }
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(result == Z_STREAM_END ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

GzipZeros::GzipZeros(std::uint64_t decodedBytes)
    : stream_(std::make_unique<Stream>()), left_(decodedBytes) {
  stream_->open = deflateInit2(&stream_->z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 9,
                               Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipZeros::~GzipZeros() {
  if (stream_->open) deflateEnd(&stream_->z);
}

std::string GzipZeros::next() {
  static const std::vector<Bytef> zeros(std::size_t{1024} * 1024, 0);
  std::string out;
  char buffer[16384];
  z_stream& z = stream_->z;
  // Deflate keeps what it is given until it has a block to write: feed it
  // until something comes out, or the stream ends.
  while (stream_->open && !ended_ && out.empty()) {
    const auto take = static_cast<uInt>(std::min<std::uint64_t>(left_, zeros.size()));
    left_ -= take;
    const int flush = left_ == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = take;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      const int result = deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
      if (result == Z_STREAM_END || result == Z_STREAM_ERROR) ended_ = true;
    } while (!ended_ && (z.avail_out == 0 || z.avail_in > 0));
  }
  return out;
}

}  // namespace holmvik::sim
