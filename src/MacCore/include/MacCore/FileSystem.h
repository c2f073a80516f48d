#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace holmvik::fs {

// Reads the whole file; none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

// Replaces the file atomically: a temporary file in the same folder, written,
// flushed to disk, then renamed over the target. Creates missing folders.
// Readers never see a half-written file. Answers false on any failure.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dataHome();

}  // namespace holmvik::fs
