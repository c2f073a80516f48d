#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How much of a page's own text the app takes in. A page can hand over texts
// of any size (a 10 MiB alert), and laying such a text out holds the window
// for minutes. The limits lie far beyond what an honest page shows: a panel
// that holds 10,000 characters already fills the screen several times over.
namespace holmvik::pagetext {

// Characters (grapheme clusters) of an alert's or confirm's message, or a
// prompt's question, that a panel shows.
inline constexpr std::size_t kPanelMessageLimit = 10'000;
// Characters (grapheme clusters) of a prompt's default text put into its field.
inline constexpr std::size_t kPromptDefaultLimit = 10'000;
// Length of a page message's JSON text, in the page's own units (UTF-16 code
// units), above which the message is refused before it is read. A notification
// keeps at most a few hundred characters of each field.
inline constexpr std::size_t kPageMessageMaxLength = 1'048'576;

// The message as a panel shows it: whole when it fits, else cut after the
// limit's last whole character and ended with "…".
std::string panelMessage(std::string_view message);
// The default text as a prompt's field holds it: whole, or its first
// characters up to the limit (no mark: the field's text is the page's answer).
std::string promptDefault(std::string_view text);

}  // namespace holmvik::pagetext
