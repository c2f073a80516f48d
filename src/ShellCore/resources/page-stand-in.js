// Page world, top frame only. Keeps its own copies of what it uses, so that the
// page replacing JSON or dispatchEvent later does not change how replies are read.
(() => {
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
})();
