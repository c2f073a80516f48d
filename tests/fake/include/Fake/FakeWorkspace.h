/*
 * Stands in for the desktop in tests: what the code under test opens, reveals or announces is
 * appended to public lists, and what it asks is answered from public fields. Completions run
 * inside the call, with no dispatcher between, so a caller sees its answer before openURL or
 * revealFile returns.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Workspace.h"

namespace holmvik::fake {

// Records what was handed to the desktop; the queries answer settable values.
class FakeWorkspace final : public platform::Workspace {
 public:
  void openURL(const std::string& url, platform::Completion<void(bool)> done) override {
    openedURLs.push_back(url);
    // The flag is read at this moment, so a test has to set it before the call; the URL is
    // recorded even when the answer is false.
    done(handlerForURLs);
  }
  void revealFile(const std::string& path, platform::Completion<void(bool)> done) override {
    revealedFiles.push_back(path);
    done(fileViewer);
  }
  void announceDownloadFinished(const std::string& path) override { announced.push_back(path); }

  std::vector<std::string> preferredLanguages() const override { return languages; }
  std::optional<std::string> computerName() const override { return name; }
  std::optional<std::string> downloadsFolder() const override { return downloads; }
  std::string temporaryFolder() const override { return temporary; }
  platform::WebEngineUpdates webEngineUpdates() const override { return engineUpdates; }

  std::vector<std::string> openedURLs;
  std::vector<std::string> revealedFiles;
  std::vector<std::string> announced;

  // Whether an application takes opened URLs, and whether a file viewer shows
  // revealed files.
  bool handlerForURLs = true;
  bool fileViewer = true;

  std::vector<std::string> languages{"en-US"};
  std::optional<std::string> name{"Test Computer"};
  // Starts empty, so downloadsFolder() answers nullopt until a test sets a folder.
  std::optional<std::string> downloads;
  std::string temporary{"/tmp"};
  platform::WebEngineUpdates engineUpdates = platform::WebEngineUpdates::received;
};

}  // namespace holmvik::fake
