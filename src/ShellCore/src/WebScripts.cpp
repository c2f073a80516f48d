#include "ShellCore/WebScripts.h"

#include <nlohmann/json.hpp>

#include "MacCore/PageTextLimits.h"

namespace holmvik::shell::webscripts {
namespace {

std::string namesJson(const std::vector<std::string>& names) {
  return nlohmann::json(names).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Page world. Keeps its own copies of what it uses, so that the page replacing
// JSON or dispatchEvent later does not change how replies are read.
constexpr const char* kPageStandIn = R"JS((() => {
  const names = @NAMES@;
  if (names.length === 0) { return; }
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const Custom = CustomEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const pending = new Map();
  let next = 0;
  listen.call(window, "holmvik-bridge-reply", (event) => {
    let reply = null;
    try { reply = parse(event.detail); } catch (e) { return; }
    const entry = reply && typeof reply.id === "number" ? pending.get(reply.id) : undefined;
    if (!entry) { return; }
    pending.delete(reply.id);
    if (typeof reply.error === "string") { entry.reject(new Error(reply.error)); return; }
    let value = null;
    try { value = typeof reply.json === "string" ? parse(reply.json) : null; } catch (e) { value = null; }
    entry.resolve(value);
  }, true);
  const handlers = {};
  for (const name of names) {
    handlers[name] = Object.freeze({
      postMessage(body) {
        const json = body === undefined ? undefined : stringify(body);
        next += 1;
        const id = next;
        const detail = stringify({ id, name, body: typeof json === "string" ? json : null });
        return new Promise((resolve, reject) => {
          pending.set(id, { resolve, reject });
          dispatch.call(window, new Custom("holmvik-bridge-post", { detail }));
        });
      },
    });
  }
  Object.defineProperty(window, "webkit", { configurable: true, enumerable: false, writable: false,
    value: Object.freeze({ messageHandlers: Object.freeze(handlers) }) });
})();)JS";

// Isolated world, top frame only.
constexpr const char* kRelay = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers) { return; }
  const names = new Set(@NAMES@);
  const answer = (id, reply) => {
    window.dispatchEvent(new CustomEvent("holmvik-bridge-reply",
      { detail: JSON.stringify(Object.assign({ id }, reply)) }));
  };
  window.addEventListener("holmvik-bridge-post", (event) => {
    let message = null;
    try { message = JSON.parse(event.detail); } catch (e) { return; }
    if (!message || typeof message.id !== "number" || !names.has(message.name)) { return; }
    const handler = handlers[message.name];
    if (!handler) { return; }
    // Refused here, before it crosses to the app, which refuses it too.
    if (typeof message.body === "string" && message.body.length > @MAXLENGTH@) {
      answer(message.id, { json: null });
      return;
    }
    handler.postMessage({ url: String(location.href), body: typeof message.body === "string" ? message.body : null })
      .then((json) => answer(message.id, { json: typeof json === "string" ? json : null }),
            (error) => answer(message.id, { error: String(error && error.message !== undefined ? error.message : error) }));
  }, true);
})();)JS";

// Isolated world, every frame.
constexpr const char* kReporter = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.@REPORT@;
  if (!handler) { return; }
  const post = (report) => { try { handler.postMessage(report); } catch (e) {} };
  const isMain = window === window.top;
  const frameOf = (target) => {
    const name = String(target || "").toLowerCase();
    if (name === "" || name === "_self") { return isMain ? "main" : "sub"; }
    if (name === "_top") { return "main"; }
    if (name === "_parent") { return window.parent === window.top ? "main" : "sub"; }
    return "";
  };
  const baseTarget = () => {
    const base = document.querySelector("base[target]");
    return base ? base.getAttribute("target") : "";
  };
  const withoutQuery = (url) => url.split("#")[0].split("?")[0];
  // The last click or submission reported, so that its navigate event (next
  // in the same task) is not reported twice.
  let reported = null;
  const report = (navigation) => { reported = navigation; post(navigation); };
  window.addEventListener("click", (event) => {
    const origin = event.composedPath ? event.composedPath()[0] : event.target;
    const link = origin instanceof Element ? origin.closest("a[href], area[href]") : null;
    if (!link) { return; }
    const target = link.hasAttribute("target") ? link.getAttribute("target") : baseTarget();
    report({ kind: "navigate", url: String(link.href), frame: frameOf(target),
      download: link.hasAttribute("download"), downloadName: String(link.getAttribute("download") || "") });
  }, true);
  window.addEventListener("submit", (event) => {
    const form = event.target;
    if (!(form instanceof HTMLFormElement)) { return; }
    const submitter = event.submitter || null;
    const action = submitter && submitter.hasAttribute("formaction") ? submitter.formAction : form.action;
    const target = submitter && submitter.hasAttribute("formtarget") ? submitter.getAttribute("formtarget")
      : form.hasAttribute("target") ? form.getAttribute("target") : baseTarget();
    report({ kind: "navigate", url: String(action), frame: frameOf(target), download: false, form: true });
  }, true);
  // Navigations of the top frame that no click or submission announced:
  // location changes and form.submit() by script. The event comes before the
  // request, and the report reaches the app before the engine's policy request.
  const navigation = isMain ? window.navigation : null;
  if (navigation && typeof navigation.addEventListener === "function") {
    navigation.addEventListener("navigate", (event) => {
      const url = String(event.destination && event.destination.url);
      const last = reported;
      reported = null;
      if (event.hashChange || event.navigationType === "traverse") { return; }
      if (last && (last.url === url || (last.form && withoutQuery(last.url) === withoutQuery(url)))) { return; }
      post({ kind: "navigate", url, frame: "main", download: false, form: false });
    }, true);
  }
  window.addEventListener("holmvik-capture", (event) => {
    const detail = typeof event.detail === "string" ? event.detail : "";
    const missing = detail.startsWith("missing:");
    post({ kind: missing ? "capture-missing" : "capture", origin: String(self.origin),
           url: String(location.href), main: isMain, devices: missing ? detail.slice(8) : detail });
  }, true);
})();)JS";

// Page world, every frame.
constexpr const char* kCaptureSignal = R"JS((() => {
  const devices = window.MediaDevices && window.MediaDevices.prototype;
  if (!devices) { return; }
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Custom = CustomEvent;
  // Which devices are asked for, as the engine's request will tell them.
  const kinds = (name, constraints) => {
    if (name === "getDisplayMedia") { return "display"; }
    const c = constraints || {};
    return (c.audio ? "audio" : "") + (c.audio && c.video ? "+" : "") + (c.video ? "video" : "");
  };
  const signal = (detail) => { dispatch.call(window, new Custom("holmvik-capture", { detail })); };
  // The app gives camera and microphone to the top page's origin only. A frame of
  // another origin is refused here, before the engine queues a request of its own:
  // one asking at the same moment as the top page would make the top page's
  // request ambiguous, and so refused too. The app still decides every request
  // that reaches it.
  const ancestors = window.location.ancestorOrigins;
  const topOrigin = ancestors && ancestors.length ? String(ancestors[ancestors.length - 1]) : null;
  const refused = topOrigin !== null && String(self.origin) !== topOrigin;
  const Refusal = DOMException;
  const reject = (error) => Promise.reject(error);
  const then = Promise.prototype.then;
  // Failures for want of a device (none there, or held by another program) come
  // before any request reaches the app: they are told as such.
  const missingDevice = new Set(["NotFoundError", "NotReadableError", "OverconstrainedError"]);
  for (const name of ["getUserMedia", "getDisplayMedia"]) {
    const original = devices[name];
    if (typeof original !== "function") { continue; }
    const wrapped = { [name](constraints) {
      if (refused) { return reject(new Refusal("The request is not allowed.", "NotAllowedError")); }
      const asked = kinds(name, constraints);
      signal(asked);
      const result = original.call(this, constraints);
      if (name === "getUserMedia" && result instanceof Promise) {
        then.call(result, undefined, (error) => {
          if (error && missingDevice.has(error.name)) { signal("missing:" + asked); }
        });
      }
      return result;
    } }[name];
    Object.defineProperty(devices, name, { configurable: true, enumerable: true, writable: true, value: wrapped });
  }
})();)JS";

}  // namespace

std::string pageStandIn(const std::vector<std::string>& names) {
  return replaceAll(kPageStandIn, "@NAMES@", namesJson(names));
}

std::string relay(const std::vector<std::string>& names) {
  return replaceAll(replaceAll(kRelay, "@NAMES@", namesJson(names)), "@MAXLENGTH@",
                    std::to_string(pagetext::kPageMessageMaxLength));
}

std::string reporter() {
  return replaceAll(kReporter, "@REPORT@", reportHandlerName);
}

std::string captureSignal() {
  return kCaptureSignal;
}

}  // namespace holmvik::shell::webscripts
