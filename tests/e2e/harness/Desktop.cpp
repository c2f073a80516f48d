/*
 * Drives the test's desktop session through command-line tools and files: xdotool for windows and
 * input, ImageMagick's import and convert for screenshots and their pixels, and desktop entries
 * with mimeapps.list for default applications. The tool calls report failure by their return
 * value: false, window 0 or an empty vector. Window ids come from the search methods and are
 * handed on to focus() and position(). Files land in the folders that env_ names, so the session's
 * environment decides which user setup is changed.
 */
#include "Desktop.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "Paths.h"

namespace holmvik::e2e {
namespace {

using namespace std::chrono_literals;

std::filesystem::path dirOf(const Environment& env, const char* name) {
  const auto it = env.find(name);
  return it == env.end() ? std::filesystem::path() : std::filesystem::path(it->second);
}

}  // namespace

// Rewrites the whole list with one default replaced. Lines for other types and other sections are
// kept in their order, and a missing file simply counts as empty.
void Desktop::setDefault(const std::string& mimeType, const std::string& desktopId) const {
  const auto file = dirOf(env_, "XDG_CONFIG_HOME") / "mimeapps.list";
  std::vector<std::string> lines;
  {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  const std::string entry = mimeType + "=" + desktopId + ";";
  bool inDefaults = false;
  bool placed = false;
  std::vector<std::string> out;
  for (const auto& line : lines) {
    if (!line.empty() && line.front() == '[') {
      // The next header ends the section, so the entry goes in just before it. With "[Default
      // Applications]", "a=x;", "[Added Associations]" the new line lands after "a=x;".
      if (inDefaults && !placed) {
        out.push_back(entry);
        placed = true;
      }
      inDefaults = line == "[Default Applications]";
    } else if (inDefaults && line.rfind(mimeType + "=", 0) == 0) {
      // Only lines inside the defaults section are dropped; the same type under another header
      // stays.
      continue;  // replaced below
    }
    out.push_back(line);
  }
  // Here the defaults section was either the last one, and the entry is appended to it, or absent,
  // and its header has to be written first.
  if (!placed) {
    if (!inDefaults) out.push_back("[Default Applications]");
    out.push_back(entry);
  }
  std::filesystem::create_directories(file.parent_path());
  std::ofstream o(file, std::ios::trunc);
  for (const auto& line : out) o << line << "\n";
}

void Desktop::writeEntry(const std::string& desktopId, const std::string& name,
                         const std::string& exec, const std::vector<std::string>& mimeTypes) const {
  const auto dir = dirOf(env_, "XDG_DATA_HOME") / "applications";
  std::filesystem::create_directories(dir);
  std::ofstream o(dir / desktopId, std::ios::trunc);
  o << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec
    << "\nTerminal=false\nNoDisplay=true\nMimeType=";
  for (const auto& m : mimeTypes) o << m << ";";
  o << "\n";
}

// Tries the project's own installer first and falls back to a hand-written entry when the script
// is absent, fails, or leaves no handler for the scheme in mimeapps.list.
void Desktop::installAppEntry(const std::string& appBinary,
                              const std::filesystem::path& log) const {
  const auto installer = paths::sourceDir() / "tools" / "install-desktop-entry.sh";
  const std::string handler = "x-scheme-handler/" + paths::callbackScheme();
  if (std::filesystem::exists(installer)) {
    std::string output;
    Environment env = env_;
    env["HOLMVIK_APP_ID"] = paths::appId();
    env["HOLMVIK_CALLBACK_SCHEME"] = paths::callbackScheme();
    const int rc =
        runCommand({"/bin/bash", installer.string(), appBinary, "demo"}, env, 30s, &output);
    // Appended, so output already in the log is kept.
    std::ofstream(log, std::ios::app) << "install-desktop-entry.sh: " << rc << "\n" << output;
    if (rc == 0) {
      // Trust the installer only when it registered the callback scheme for this user.
      std::ifstream in(dirOf(env_, "XDG_CONFIG_HOME") / "mimeapps.list");
      const std::string list((std::istreambuf_iterator<char>(in)), {});
      if (list.find(handler + "=") != std::string::npos) return;
    }
  }
  // A bare path, as the installer writes it: generic xdg-open keeps quotes.
  writeEntry("holmvik-e2e-app.desktop", "Holmvik", appBinary + " %u", {handler});
  setDefault(handler, "holmvik-e2e-app.desktop");
}

bool Desktop::xdotool(std::vector<std::string> args, std::string* output) const {
  args.insert(args.begin(), "xdotool");
  Environment env = env_;
  env["DISPLAY"] = display_;
  return runCommand(args, env, 15s, output) == 0;
}

unsigned long Desktop::windowOf(int pid) const {
  std::string output;
  // 0 stands for no window, which focus() refuses. With several matches the first id printed is
  // taken.
  if (!xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}, &output)) return 0;
  std::istringstream in(output);
  unsigned long window = 0;
  in >> window;
  return window;
}

unsigned long Desktop::smallestWindowOf(int pid) const {
  return smallestWindow({"--pid", std::to_string(pid)});
}

unsigned long Desktop::smallestWindowNamed(const std::string& titlePattern) const {
  return smallestWindow({"--name", titlePattern});
}

// Windows of one pixel are the toolkit's own helpers, never the user's.
unsigned long Desktop::smallestWindow(std::vector<std::string> search) const {
  // The caller passes only the criterion, such as "--pid" and a number; the search command and its
  // visibility filter go in front of it.
  search.insert(search.begin(), {"search", "--onlyvisible"});
  std::string found;
  if (!xdotool(std::move(search), &found)) return 0;
  std::istringstream in(found);
  unsigned long smallest = 0;
  long smallestArea = -1;
  for (unsigned long window = 0; in >> window;) {
    std::string geometry;
    xdotool({"getwindowgeometry", "--shell", std::to_string(window)}, &geometry);
    long width = 0, height = 0;
    std::istringstream lines(geometry);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::stol(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height = std::stol(line.substr(7));
    }
    // A window whose geometry could not be read keeps 0 x 0 and is skipped like a 1 x 1 helper. A
    // smallestArea of -1 means none chosen yet; of 300 x 200 and 100 x 50 the second wins with
    // 5000, and between equal areas the first found stays.
    if (width * height > 1 && (smallestArea < 0 || width * height < smallestArea)) {
      smallestArea = width * height;
      smallest = window;
    }
  }
  return smallest;
}

bool Desktop::focus(unsigned long window) const {
  return window != 0 && xdotool({"windowfocus", "--sync", std::to_string(window)});
}

bool Desktop::type(const std::string& text) const {
  // The "--" lets a text that starts with a dash be typed instead of read as an option.
  return xdotool({"type", "--delay", "25", "--", text});
}

bool Desktop::click(int x, int y) const {
  // Move and click share one xdotool run, and --sync holds the click back until the pointer has
  // moved.
  return xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

bool Desktop::position(unsigned long window, int& x, int& y) const {
  std::string output;
  if (!xdotool({"getwindowgeometry", "--shell", std::to_string(window)}, &output)) return false;
  std::istringstream in(output);
  bool gotX = false, gotY = false;
  for (std::string line; std::getline(in, line);) {
    // The comma expression stores the number and yields true. x and y are to be used only when the
    // method returns true, since one may be set without the other.
    if (line.rfind("X=", 0) == 0) gotX = (x = std::stoi(line.substr(2)), true);
    if (line.rfind("Y=", 0) == 0) gotY = (y = std::stoi(line.substr(2)), true);
  }
  return gotX && gotY;
}

bool Desktop::key(const std::string& combo) const {
  return xdotool({"key", "--delay", "25", "--", combo});
}

bool Desktop::screenshot(const std::filesystem::path& file) const {
  std::filesystem::create_directories(file.parent_path());
  return runCommand({"import", "-display", display_, "-window", "root", file.string()}, env_,
                    30s) == 0;
}

// Answers the crop row by row from its top left, so the pixel at column c and row r is at index r
// * width + c: in a crop 1280 wide, column 5 of row 2 is at 2565.
std::vector<Desktop::Pixel> Desktop::pixels(const std::filesystem::path& png, int x, int y,
                                            int width, int height) {
  // The raw copy sits beside the screenshot, "tray.png" giving "tray.crop.rgb", and is removed
  // once read. Two crops of one screenshot share that name, so they must not run at the same time.
  const auto raw = png.parent_path() / (png.stem().string() + ".crop.rgb");
  std::ostringstream geometry;
  geometry << width << "x" << height << "+" << x << "+" << y;
  Environment env;
  // There is no session environment in this static method; convert gets just PATH.
  if (const char* path = std::getenv("PATH")) env["PATH"] = path;
  const int rc = runCommand({"convert", png.string(), "-crop", geometry.str(), "+repage", "-depth",
                             "8", "rgb:" + raw.string()},
                            env, 30s);
  std::vector<Pixel> out;
  if (rc != 0) return out;
  std::ifstream in(raw, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(raw);
  // Three bytes make one pixel, and an incomplete group at the end is dropped. The casts keep
  // values above 127 from turning negative where char is signed.
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    out.push_back({static_cast<std::uint8_t>(bytes[i]), static_cast<std::uint8_t>(bytes[i + 1]),
                   static_cast<std::uint8_t>(bytes[i + 2])});
  }
  return out;
}

}  // namespace holmvik::e2e
