#pragma once

// Owning handles for the GLib and WebKit objects of the web part.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace holmvik::gtk {

// One strong reference to a GObject. Copying takes another reference.
template <class T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller owns.
  static GRef adopt(T* object) {
    GRef ref;
    ref.object_ = object;
    return ref;
  }
  // Takes an additional reference to a borrowed object.
  static GRef retain(T* object) {
    if (object) g_object_ref(object);
    return adopt(object);
  }
  GRef(const GRef& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GRef() {
    if (object_) g_object_unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

struct GCharFree {
  void operator()(char* text) const { g_free(text); }
};
using GChars = std::unique_ptr<char, GCharFree>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorOwner = std::unique_ptr<GError, GErrorFree>;

// A one-shot GAsyncReadyCallback around a C++ callable, owned by the pending
// call and freed after it ran.
template <class F>
gpointer asyncCallbackData(F callback) {
  return std::make_unique<F>(std::move(callback)).release();  // freed in asyncCallback
}
template <class F>
void asyncCallback(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<F> callback(static_cast<F*>(data));
  (*callback)(source, result);
}

}  // namespace holmvik::gtk
