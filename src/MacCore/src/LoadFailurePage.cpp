/*
 * Builds a self-contained HTML error page as one string, with its style inline and no outside
 * resources to fetch. The cause picks a title, a text and a data-cause value, and the notices
 * supply wording, language and writing direction. Every string taken from the notices goes through
 * htmlEscaped before it joins the markup.
 */
#include "MacCore/LoadFailurePage.h"

#include <string_view>

#include "MacCore/Html.h"

namespace holmvik {
namespace {

constexpr std::string_view kStyle =
    ":root{color-scheme:light dark;font-family:system-ui,sans-serif}"
    "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center}"
    "main{max-width:32em;padding:2em;text-align:center}"
    "h1{font-size:1.5em;font-weight:600;margin:0 0 .6em}"
    "p{line-height:1.5;opacity:.8;margin:0 0 1.6em}"
    "button{font:inherit;padding:.5em 1.4em;border-radius:6px;border:1px solid #8888;"
    "background:#3584e4;color:#fff;cursor:pointer}";

}  // namespace

std::string loadFailurePage(const Texts& notices, LoadFailure cause) {
  using Key = Text;
  // These defaults serve every cause without a branch below, so a LoadFailure value added later
  // shows the "not-answering" page until it gets its own.
  Key title = Key::notAnsweringTitle;
  Key text = Key::notAnsweringText;
  const char* id = "not-answering";
  if (cause == LoadFailure::offline) {
    title = Key::offlineTitle;
    text = Key::offlineText;
    id = "offline";
  } else if (cause == LoadFailure::certificate) {
    title = Key::certificateTitle;
    text = Key::certificateText;
    id = "certificate";
  }
  std::string page = "<!DOCTYPE html><html lang=\"";
  page += htmlEscaped(notices.language());
  page += "\" dir=\"";
  page += notices.rightToLeft() ? "rtl" : "ltr";
  page += "\"><head><meta charset=\"utf-8\"><title>";
  page += htmlEscaped(notices(title));
  page += "</title><style>";
  page += kStyle;
  page += "</style></head><body><main id=\"load-failure\" data-cause=\"";
  // Needs no escaping: id points to one of the three literals above, none with characters special
  // to HTML.
  page += id;
  page += "\"><h1>";
  page += htmlEscaped(notices(title));
  page += "</h1><p>";
  page += htmlEscaped(notices(text));
  // The page stands in for the failed address, so a reload asks for it again.
  page += "</p><button id=\"try-again\" type=\"button\" onclick=\"location.reload()\">";
  page += htmlEscaped(notices(Key::tryAgain));
  page += "</button></main></body></html>";
  return page;
}

}  // namespace holmvik
