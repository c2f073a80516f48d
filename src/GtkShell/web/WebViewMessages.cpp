// The page's messages to the app, and the isolated world's reports of which
// frame navigates or asks for the camera.

#include <utility>

#include "MacCore/JsValue.h"
#include "MacCore/PageTextLimits.h"
#include "web/JscText.h"
#include "web/WebView.h"

namespace holmvik::gtk {
namespace {

using Clock = shell::WebFrameTracker::Clock;

std::optional<std::string> stringProperty(JSCValue* object, const char* name) {
  if (!object || !jsc_value_is_object(object)) return std::nullopt;
  auto value = GRef<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  GChars text(jsc_value_to_string(value.get()));
  return text ? std::optional<std::string>(text.get()) : std::nullopt;
}

bool boolProperty(JSCValue* object, const char* name) {
  if (!object || !jsc_value_is_object(object)) return false;
  auto value = GRef<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

// Replies once; a reply the handler never gives resolves the page's promise
// with null.
platform::ScriptReply replyTo(WebKitScriptMessageReply* reply, JSCContext* context) {
  return platform::ScriptReply(
      [held = boxedCopy<webkit_script_message_reply_get_type>(reply), context = retain(context)](
          std::optional<JsValue> value, std::optional<std::string> error) {
        if (error) {
          webkit_script_message_reply_return_error_message(held.get(), error->c_str());
          return;
        }
        // The relay hands the JSON text on to the page, which reads it back.
        auto result = GRef<JSCValue>::adopt(
            value ? jsc_value_new_string(context.get(), jsonFromJsValue(*value).c_str())
                  : jsc_value_new_null(context.get()));
        webkit_script_message_reply_return_value(held.get(), result.get());
      },
      std::nullopt, std::nullopt);
}

}  // namespace

gboolean WebView::HandlerSlot::onMessage(WebKitUserContentManager*, JSCValue* value,
                                         WebKitScriptMessageReply* reply) {
  self->onScriptMessage(name, value, reply);
  return TRUE;
}

void WebView::onScriptMessage(const std::string& name, JSCValue* value,
                              WebKitScriptMessageReply* reply) {
  auto answer = replyTo(reply, jsc_value_get_context(value));
  auto it = handlers_.find(name);
  // Only the top frame's relay can post here; it states its own address.
  auto url = stringProperty(value, "url");
  if (it == handlers_.end() || !url) return;

  // An oversized body is refused before it is copied or read: no message of
  // the bridge comes near the bound, whose fields are cut far below it.
  platform::ScriptMessage message;
  message.name = name;
  if (auto body = boundedStringProperty(value, "body", pagetext::kPageMessageMaxLength)) {
    message.body = jsValueFromJson(*body);
  }
  message.frame = platform::FrameInfo{true, url->empty() ? this->url() : url};
  auto handler = it->second.handler;  // the handler may remove itself
  handler(message, std::move(answer));
}

void WebView::onFrameReport(WebKitUserContentManager*, JSCValue* value) {
  auto kind = stringProperty(value, "kind");
  if (!kind) return;
  auto now = Clock::now();
  if (*kind == "navigate") {
    auto url = stringProperty(value, "url");
    auto frame = stringProperty(value, "frame");
    if (!url || !frame || frame->empty()) return;  // a named target: frame unknown
    tracker_.noteNavigation(*url, *frame == "main", boolProperty(value, "download"),
                            boolProperty(value, "form"), now,
                            stringProperty(value, "downloadName").value_or(""));
  } else if (*kind == "capture-missing") {
    // Only the top frame's word counts: the workspace itself asked.
    auto origin = stringProperty(value, "origin");
    auto delegate = delegate_.lock();
    if (!origin || !boolProperty(value, "main") || !delegate) return;
    delegate->mediaCaptureDeviceMissing(originFromText(*origin));
  } else if (*kind == "capture") {
    auto origin = stringProperty(value, "origin");
    if (!origin) return;
    tracker_.noteCapture(
        {*origin, stringProperty(value, "url").value_or(""), boolProperty(value, "main"),
         stringProperty(value, "devices").value_or("")},
        now);
  }
}

}  // namespace holmvik::gtk
