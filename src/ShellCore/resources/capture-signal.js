// Page world, every frame.
(() => {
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
})();
