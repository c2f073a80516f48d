/*
 * Checks both directions of the bridge between a web page and the app. From the page, message()
 * turns a posted script value into Ask, Close or Show, or into nothing when the value does not
 * fit. Toward the page, script() gives the JavaScript that replaces window.Notification, and
 * clickedScript() gives the call that reports a click. The id the page script assigns links them:
 * it arrives with Show, comes back in Close and is handed to clicked().
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "MacCore/NotificationBridge.h"

namespace nb = holmvik::NotificationBridge;
using holmvik::JsValue;
using Obj = JsValue::Object;

TEST(NotificationBridge, Messages) {
  const std::string t250(250, 't');
  // One character over the limit of 40 for an id. As all its characters are the same, substr(1)
  // below equals the first 40.
  const std::string id41(41, 'i');
  // A wrong kind or a missing, empty or non-text id in a Close discards the whole message. In a
  // Show, the other members are optional: one that is missing or of the wrong type becomes empty
  // text or false. Texts that are too long are cut, not refused: 40 characters for the id, 200 for
  // the title, 1000 for the body and 100 for the tag.
  const struct {
    const char* what;
    // An empty optional stands for JavaScript's undefined, which is distinct from null; both give
    // no message.
    std::optional<JsValue> body;
    std::optional<nb::Message> message;
  } cases[] = {
      {"ask", JsValue(Obj{{"kind", "ask"}}), nb::Ask{}},
      {"ask with extras", JsValue(Obj{{"kind", "ask"}, {"id", 7}, {"x", JsValue::Array{}}}),
       nb::Ask{}},
      {"close", JsValue(Obj{{"kind", "close"}, {"id", "n3"}}), nb::Close{"n3"}},
      {"close, long id", JsValue(Obj{{"kind", "close"}, {"id", id41}}), nb::Close{id41.substr(1)}},
      {"close without id", JsValue(Obj{{"kind", "close"}}), std::nullopt},
      {"close, empty id", JsValue(Obj{{"kind", "close"}, {"id", ""}}), std::nullopt},
      {"close, numeric id", JsValue(Obj{{"kind", "close"}, {"id", 7}}), std::nullopt},
      {"show, bare", JsValue(Obj{{"kind", "show"}, {"id", "n1"}}),
       nb::Show{{"n1", "", "", "", false}}},
      {"show, full",
       JsValue(Obj{{"kind", "show"},
                   {"id", "n2"},
                   {"title", "Hi"},
                   {"body", "B"},
                   {"tag", "chat"},
                   {"requireInteraction", true}}),
       nb::Show{{"n2", "Hi", "B", "chat", true}}},
      {"show, wrong member types",
       JsValue(Obj{{"kind", "show"},
                   {"id", "n2"},
                   {"title", 1},
                   {"body", nullptr},
                   {"tag", Obj{}},
                   {"requireInteraction", "true"}}),
       nb::Show{{"n2", "", "", "", false}}},
      {"show, long texts",
       JsValue(Obj{{"kind", "show"},
                   {"id", id41},
                   {"title", t250},
                   {"body", std::string(1001, 'b')},
                   {"tag", std::string(101, 'g')}}),
       nb::Show{{id41.substr(1), t250.substr(50), std::string(1000, 'b'), std::string(100, 'g'),
                 false}}},
      {"show without id", JsValue(Obj{{"kind", "show"}, {"title", "x"}}), std::nullopt},
      {"kind in capitals", JsValue(Obj{{"kind", "Show"}, {"id", "n1"}}), std::nullopt},
      {"kind ASK", JsValue(Obj{{"kind", "ASK"}}), std::nullopt},
      {"other kind", JsValue(Obj{{"kind", "error"}, {"id", "n1"}}), std::nullopt},
      {"kind not text", JsValue(Obj{{"kind", 1}}), std::nullopt},
      {"no kind", JsValue(Obj{{"id", "n1"}}), std::nullopt},
      {"plain text", JsValue("ask"), std::nullopt},
      {"array", JsValue(JsValue::Array{JsValue(Obj{{"kind", "ask"}})}), std::nullopt},
      {"null", JsValue(nullptr), std::nullopt},
      {"undefined", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(nb::message(c.body), c.message) << c.what;
}

TEST(NotificationBridge, LimitsCountCharactersNotBytes) {
  // 45 family emoji: one character each, 18 bytes each.
  const std::string family =
      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";
  std::string id;
  for (int i = 0; i < 45; ++i) id += family;
  const auto m = nb::message(JsValue(Obj{{"kind", "close"}, {"id", id}}));
  ASSERT_TRUE(m);
  // The id is 45 * 18 = 810 bytes and must be cut to 40 * 18 = 720. Counting bytes or code points
  // would cut earlier, possibly in the middle of an emoji.
  EXPECT_EQ(std::get<nb::Close>(*m).id, id.substr(0, 40 * family.size()));
}

TEST(NotificationBridge, IdentifierAndPermission) {
  // Two notifications with the same tag share one identifier even though their ids differ. The
  // prefix keeps a tag "n1", which becomes "tag:n1", apart from the id "n1" used when there is no
  // tag.
  EXPECT_EQ((nb::Shown{"n1", "t", "b", "chat", false}.identifier()), "tag:chat");
  EXPECT_EQ((nb::Shown{"n2", "t", "b", "chat", false}.identifier()), "tag:chat");
  EXPECT_EQ((nb::Shown{"n1", "t", "b", "", false}.identifier()), "n1");

  EXPECT_EQ(nb::permissionFromRawValue("granted"), nb::Permission::granted);
  EXPECT_EQ(nb::permissionFromRawValue("denied"), nb::Permission::denied);
  // The web's word for a question not yet answered is "default", so the enum name notAsked is not
  // a valid raw value. Matching is exact in case and spacing.
  EXPECT_EQ(nb::permissionFromRawValue("default"), nb::Permission::notAsked);
  for (const char* raw : {"Granted", "DENIED", "notAsked", "", "granted "}) {
    EXPECT_FALSE(nb::permissionFromRawValue(raw)) << raw;
  }
  // Both directions must agree, since the raw value also goes into the page script.
  for (auto p : {nb::Permission::granted, nb::Permission::denied, nb::Permission::notAsked}) {
    EXPECT_EQ(nb::permissionFromRawValue(nb::rawValue(p)), p);
  }
  // The page script posts to a handler of this name, so the two must change together.
  EXPECT_EQ(nb::handlerName, "holmvikNotify");
}

namespace {

// The script expected for a granted permission, compared byte for byte, so even a changed space
// shows. A new notification is kept in the map and posted only while permission is granted;
// otherwise the object exists but the app hears nothing of it. The map lets clicked() find the
// object by id, and because delete() is false the second time, close() posts once at most.
// requestPermission() takes over the answer only if it is "granted" or "denied".
const std::string kGrantedScript = R"js((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.holmvikNotify;
  if (!handler) { return; }
  let permission = "granted";
  let next = 0;
  const shown = new Map();
  class HolmvikNotification extends EventTarget {
    constructor(title, options) {
      super();
      const o = options || {};
      next += 1;
      this.id = "n" + next;
      this.title = String(title);
      this.body = o.body == null ? "" : String(o.body);
      this.tag = o.tag == null ? "" : String(o.tag);
      this.requireInteraction = Boolean(o.requireInteraction);
      this.data = o.data;
      this.onclick = null; this.onclose = null; this.onshow = null; this.onerror = null;
      if (permission !== "granted") { return; }
      shown.set(this.id, this);
      handler.postMessage({ kind: "show", id: this.id, title: this.title, body: this.body,
                            tag: this.tag, requireInteraction: this.requireInteraction });
    }
    close() {
      if (shown.delete(this.id)) { handler.postMessage({ kind: "close", id: this.id }); }
    }
    static get permission() { return permission; }
    static requestPermission(callback) {
      return Promise.resolve(handler.postMessage({ kind: "ask" })).then((answer) => {
        permission = answer === "granted" || answer === "denied" ? answer : permission;
        if (typeof callback === "function") { callback(permission); }
        return permission;
      });
    }
  }
  Object.defineProperty(window, "Notification", { configurable: true, writable: true, value: HolmvikNotification });
  Object.defineProperty(window, "__holmvikNotifications", { configurable: false, writable: false, value: Object.freeze({
    clicked(id) {
      const n = shown.get(id);
      if (!n) { return; }
      const event = new Event("click");
      n.dispatchEvent(event);
      if (typeof n.onclick === "function") { n.onclick.call(n, event); }
    },
    permission(value) { permission = value; },
  }) });
})();)js";

}  // namespace

TEST(NotificationBridge, PageScript) {
  const std::string granted = nb::script(nb::Permission::granted);
  EXPECT_EQ(granted.size(), 2004u);
  EXPECT_EQ(granted, kGrantedScript);
  // rfind with position 0 can only match at the start, so this tests for a prefix without
  // searching the rest.
  EXPECT_EQ(
      granted.rfind("(() => {\n  const handler = window.webkit && window.webkit.messageHandlers"
                    " && window.webkit.messageHandlers.holmvikNotify;\n",
                    0),
      0u);
  EXPECT_NE(granted.find("\n  let permission = \"granted\";\n"), std::string::npos);
  EXPECT_EQ(granted.substr(granted.size() - 14), "  }) });\n})();");

  // Only the value on the fourth line changes with the permission.
  const auto withValue = [&](const std::string& value) {
    std::string s = kGrantedScript;
    const std::string from = "let permission = \"granted\";";
    s.replace(s.find(from), from.size(), "let permission = \"" + value + "\";");
    return s;
  };
  EXPECT_EQ(nb::script(nb::Permission::denied), withValue("denied"));
  EXPECT_EQ(nb::script(nb::Permission::notAsked), withValue("default"));
  // "denied" is one letter shorter than "granted", hence 2003 instead of 2004; "default" has the
  // same length as "granted".
  EXPECT_EQ(nb::script(nb::Permission::denied).size(), 2003u);
}

TEST(NotificationBridge, ClickScriptPassesTheIdAsAStringLiteral) {
  // The id travels as a JSON array with one element, which the script indexes at once, so JSON
  // escaping takes care of quotes and backslashes. The check before && makes the call do nothing
  // on a page without the object.
  EXPECT_EQ(nb::clickedScript("n3"),
            "window.__holmvikNotifications && window.__holmvikNotifications.clicked([\"n3\"][0]);");
  const std::string prefix =
      "window.__holmvikNotifications && window.__holmvikNotifications.clicked(";
  const std::string suffix = "[0]);";
  // Ids that would end the literal early if pasted in raw, hold line breaks or a closing script
  // tag, or are empty.
  for (const std::string& id : {std::string("a\"b\\c"), std::string("x\"]);alert(1);//\n\u2028"),
                                std::string("</script>"), std::string()}) {
    const std::string s = nb::clickedScript(id);
    ASSERT_EQ(s.rfind(prefix, 0), 0u) << s;
    // Makes sure that prefix and suffix do not overlap, as the length computed below is unsigned
    // and would wrap around.
    ASSERT_GE(s.size(), prefix.size() + suffix.size());
    ASSERT_EQ(s.substr(s.size() - suffix.size()), suffix) << s;
    // What remains between prefix and suffix is the array alone, for the id n3 the text ["n3"].
    const std::string json = s.substr(prefix.size(), s.size() - prefix.size() - suffix.size());
    EXPECT_EQ(json.find('\n'), std::string::npos);
    // With the last argument false, parse reports bad input as a discarded value instead of
    // throwing, and is_array() is false for that.
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    ASSERT_TRUE(parsed.is_array()) << json;
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].get<std::string>(), id);
  }
  // Invalid UTF-8 cannot break the literal either.
  const std::string s = nb::clickedScript("n\xff\"");
  const std::string json = s.substr(prefix.size(), s.size() - prefix.size() - suffix.size());
  // Only the form is checked, because a byte that is not UTF-8 cannot come back unchanged from
  // JSON.
  EXPECT_TRUE(nlohmann::json::parse(json, nullptr, false).is_array()) << json;
}
