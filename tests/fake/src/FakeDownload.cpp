#include "Fake/FakeDownload.h"

namespace holmvik::fake {

Capture<std::string> FakeDownload::decideDestination(const std::string& suggestedFilename) {
  Capture<std::string> answer;
  // Dropped unanswered, the engine cancels the download: an empty path.
  if (auto d = delegate()) d->decideDestination(suggestedFilename, answer.completion(""));
  return answer;
}

void FakeDownload::finish() {
  if (auto d = delegate()) d->didFinish();
}

void FakeDownload::fail() {
  if (auto d = delegate()) d->didFail();
}

}  // namespace holmvik::fake
