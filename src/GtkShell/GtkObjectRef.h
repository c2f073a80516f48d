#pragma once

// Owning handles for the GLib, GTK and WebKit objects the backend keeps.

#include <glib-object.h>

#include <functional>
#include <memory>
#include <utility>

namespace holmvik::gtk {

template <class T>
struct GObjectUnref {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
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

// One strong reference to a GObject, movable only.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

// Takes an additional reference (for borrowed pointers).
template <class T>
GObjectPtr<T> retain(T* object) {
  if (object) g_object_ref(object);
  return GObjectPtr<T>(object);
}

struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;
using GChars = GCharPtr;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GErrorOwner = GErrorPtr;

struct GVariantUnref {
  void operator()(GVariant* value) const {
    if (value) g_variant_unref(value);
  }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// A one-shot GAsyncReadyCallback around a C++ callable: pass
// asyncCallbackData(f) as user data and asyncCallback<F> as the callback. The
// callable is owned by the pending call and freed after it ran.
template <class F>
gpointer asyncCallbackData(F callback) {
  return std::make_unique<F>(std::move(callback)).release();  // freed in asyncCallback
}
template <class F>
void asyncCallback(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<F> callback(static_cast<F*>(data));
  (*callback)(source, result);
}

// The same over a type-erased handler.
using AsyncHandler = std::function<void(GObject* source, GAsyncResult* result)>;
inline gpointer asyncData(AsyncHandler handler) {
  return asyncCallbackData(std::move(handler));
}
inline void asyncTrampoline(GObject* source, GAsyncResult* result, gpointer data) {
  asyncCallback<AsyncHandler>(source, result, data);
}

// Lets callbacks that may outlive their owner find out that it is gone.
class Liveness {
 public:
  std::weak_ptr<void> token() const { return token_; }

 private:
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

}  // namespace holmvik::gtk
