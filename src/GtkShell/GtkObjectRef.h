#pragma once

// Owning handles for the GLib resources the backend keeps.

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
// One strong reference to a GObject.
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

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref {
  void operator()(GVariant* value) const {
    if (value) g_variant_unref(value);
  }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// A one-shot GAsyncReadyCallback over a C++ handler. The handler is owned by
// the pending call and freed after it ran.
using AsyncHandler = std::function<void(GObject* source, GAsyncResult* result)>;

inline gpointer asyncData(AsyncHandler handler) {
  return std::make_unique<AsyncHandler>(std::move(handler)).release();
}

inline void asyncTrampoline(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<AsyncHandler> handler(static_cast<AsyncHandler*>(data));
  (*handler)(source, result);
}

// Lets callbacks that may outlive their owner find out that it is gone.
class Liveness {
 public:
  std::weak_ptr<void> token() const { return token_; }

 private:
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

}  // namespace holmvik::gtk
