// Isolated world, top frame only.
(() => {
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
})();
