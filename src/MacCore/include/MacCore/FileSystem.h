#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace holmvik::fs {

// Reads the whole file; none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

// Reads a file that another process of the same user wrote: only a regular
// file of this user, at most `maxBytes` long, opened without following a
// symbolic link in its last component. None otherwise.
std::optional<std::string> readOwnSmallFile(const std::filesystem::path& file,
                                            std::size_t maxBytes);

// Replaces the file atomically: a temporary file in the same folder, written,
// flushed to disk, then renamed over the target. Creates missing folders.
// Readers never see a half-written file. Answers false on any failure.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dataHome();
// $XDG_STATE_HOME, else ~/.local/state.
std::filesystem::path stateHome();

}  // namespace holmvik::fs
