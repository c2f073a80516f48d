#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace holmvik::fs {

// Reads the whole file; none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

// Reads one of the app's stored files (the answer cache, the defaults, the
// window state). Only a regular file of at most `maxBytes` bytes is read: it is
// opened without following a symbolic link and without blocking (a FIFO or a
// device in its place never hangs the app), checked with fstat, and at most
// maxBytes + 1 bytes are read. Anything else, a file that grew past the cap
// while being read included, is none: unreadable, which callers count as absent.
std::optional<std::string> readStoredFile(const std::filesystem::path& file, std::size_t maxBytes);

// Reads a file that another process of the same user wrote: only a regular
// file of this user, at most `maxBytes` long, opened without following a
// symbolic link in its last component. None otherwise.
std::optional<std::string> readOwnSmallFile(const std::filesystem::path& file,
                                            std::size_t maxBytes);

// Replaces the file atomically: a temporary file in the same folder, written,
// flushed to disk, then renamed over the target. Creates missing folders
// (0700, see createFolders). Readers never see a half-written file. Answers
// false on any failure, and for an empty path.
//
// Temporary files are named ".<name>.tmp-<pid>-<random>" and carry an
// exclusive flock while they are written. Before it writes, every write removes
// the temporary files of the same target that no process holds locked: those
// of writers that died (a crash, SIGKILL, power loss) before their rename. A
// write in flight in another process, in another PID namespace or with a
// recycled PID included, holds its lock and is left alone.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

// Creates the folder and its missing parents with mode 0700; each folder made
// here is chmod-ed to 0700 afterwards, whatever the umask. Folders that exist
// already are left as they are. False when the folder is not there afterwards.
bool createFolders(const std::filesystem::path& folder);

// The user's home folder: $HOME when it is an absolute path, else the home
// folder of the user in the password database (getpwuid_r). Never /tmp; empty
// when neither is known.
std::filesystem::path homeFolder();

// $XDG_CONFIG_HOME, else ~/.config; empty without a home folder.
std::filesystem::path configHome();
// $XDG_DATA_HOME, else ~/.local/share; empty without a home folder.
std::filesystem::path dataHome();
// $XDG_STATE_HOME, else ~/.local/state; empty without a home folder.
std::filesystem::path stateHome();

}  // namespace holmvik::fs
