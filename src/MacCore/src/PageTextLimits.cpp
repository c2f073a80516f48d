/*
 * Shortens texts to a grapheme limit, so that a cut never splits what the reader sees as one
 * character.
 */
#include "MacCore/PageTextLimits.h"

#include "MacCore/Unicode.h"

namespace holmvik::pagetext {

std::string panelMessage(std::string_view message) {
  const std::string_view kept = unicode::prefixGraphemesView(message, kPanelMessageLimit);
  // Equal sizes mean nothing was cut; the ellipsis comes on top of the limit.
  if (kept.size() == message.size()) return std::string(message);
  return std::string(kept) + "\u2026";
}

std::string promptDefault(std::string_view text) {
  return std::string(unicode::prefixGraphemesView(text, kPromptDefaultLimit));
}

}  // namespace holmvik::pagetext
