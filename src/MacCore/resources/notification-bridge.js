(() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.@HANDLER@;
  if (!handler) { return; }
  let permission = "@PERMISSION@";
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
})();