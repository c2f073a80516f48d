#pragma once

// Owning handles for the GLib, GTK and WebKit objects the backend keeps.

#include <gio/gio.h>
#include <glib-object.h>

#include <memory>
#include <utility>

#include "Platform/Completion.h"

namespace holmvik::gtk {

using platform::UniqueFunction;

// One strong reference to a GObject. Made from a pointer, it takes over the
// reference the caller owns; copying takes another reference.
template <class T>
class GRef {
 public:
  GRef() = default;
  explicit GRef(T* adopted) : object_(adopted) {}
  // Takes over a reference the caller owns.
  static GRef adopt(T* object) { return GRef(object); }
  // Takes an additional reference to a borrowed object.
  static GRef retain(T* object) {
    if (object) g_object_ref(object);
    return GRef(object);
  }
  GRef(const GRef& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GRef() { reset(); }

  // Drops the held reference and takes over `adopted`.
  void reset(T* adopted = nullptr) {
    T* old = std::exchange(object_, adopted);
    if (old) g_object_unref(old);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A new reference to a borrowed object.
template <class T>
GRef<T> retain(T* object) {
  return GRef<T>::retain(object);
}

// Owning handles for GLib's non-object types.
template <class T, void (*Free)(T*)>
struct GFreeWith {
  void operator()(T* value) const {
    if (value) Free(value);
  }
};
inline void freeChars(char* text) {
  g_free(text);
}
using GChars = std::unique_ptr<char, GFreeWith<char, freeChars>>;
using GErrorPtr = std::unique_ptr<GError, GFreeWith<GError, g_error_free>>;
using GVariantPtr = std::unique_ptr<GVariant, GFreeWith<GVariant, g_variant_unref>>;
using GUriPtr = std::unique_ptr<GUri, GFreeWith<GUri, g_uri_unref>>;
using GPtrArrayPtr = std::unique_ptr<GPtrArray, GFreeWith<GPtrArray, g_ptr_array_unref>>;
using GStrv = std::unique_ptr<char*, GFreeWith<char*, g_strfreev>>;
using GVariantIterPtr = std::unique_ptr<GVariantIter, GFreeWith<GVariantIter, g_variant_iter_free>>;
// The list's cells only: the items are owned elsewhere (or taken over item by item).
using GListPtr = std::unique_ptr<GList, GFreeWith<GList, g_list_free>>;

// One owned value of a boxed type (a WebKit script or reply, a cookie, a date),
// named by the type's get_type function: freeing and taking another handle go
// through GLib's boxed-type table, which knows whether the type copies or
// counts references.
template <class T, GType (*Type)()>
struct GBoxedFree {
  void operator()(T* value) const {
    if (value) g_boxed_free(Type(), value);
  }
};
template <class T, GType (*Type)()>
using GBoxed = std::unique_ptr<T, GBoxedFree<T, Type>>;
// Another handle to a borrowed boxed value: a reference where the type counts
// them, a copy where it does not.
template <GType (*Type)(), class T>
GBoxed<T, Type> boxedCopy(T* value) {
  return GBoxed<T, Type>(value ? static_cast<T*>(g_boxed_copy(Type(), value)) : nullptr);
}
using GDateTimePtr = GBoxed<GDateTime, g_date_time_get_type>;

// A one-shot GAsyncReadyCallback around a C++ callable: pass asyncData(f) as
// user data and asyncTrampoline as the callback. The callable is owned by the
// pending call and freed after it ran.
using AsyncHandler = UniqueFunction<void(GObject* source, GAsyncResult* result)>;
inline gpointer asyncData(AsyncHandler handler) {
  return std::make_unique<AsyncHandler>(std::move(handler)).release();  // freed in asyncTrampoline
}
inline void asyncTrampoline(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<AsyncHandler> handler(static_cast<AsyncHandler*>(data));
  (*handler)(source, result);
}

// The guard of a GIO call: its owner cancels the call's cancellable when it
// goes, and GIO then finishes the call with G_IO_ERROR_CANCELLED, whatever
// the answer was. A callback that sees this touches nothing of its owner.
inline bool isCancelled(const GErrorPtr& error) {
  return g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Lets callbacks that may outlive their owner find out that it is gone.
class Liveness {
 public:
  std::weak_ptr<void> token() const { return token_; }

 private:
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

}  // namespace holmvik::gtk
