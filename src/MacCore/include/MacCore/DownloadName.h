#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace holmvik::DownloadName {

// A name that can be created as one file in one folder; never empty.
std::string safe(std::string_view name);

// The path in `folder` of a safe form of `name` for which `exists` is false,
// numbering "base 2.ext", "base 3.ext", ... when taken.
std::filesystem::path unique(
    std::string_view name, const std::filesystem::path& folder,
    const std::function<bool(const std::filesystem::path&)>& exists =
        [](const std::filesystem::path& p) {
          std::error_code ec;
          return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
        });

}  // namespace holmvik::DownloadName
