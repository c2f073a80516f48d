// Isolated world, every frame.
(() => {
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
})();
