/*
 * Defines a GTK widget type that lays out one child no wider than a set maximum. GTK first
 * measures it and then allocates it, and both steps take the child's width from the same helper,
 * so the height asked for matches the width later given. The constructor function at the end hands
 * over the child and the maximum before any layout takes place.
 */
#include "GtkColumnClamp.h"

#include <algorithm>

G_BEGIN_DECLS
#define HOLMVIK_TYPE_COLUMN_CLAMP (holmvik_column_clamp_get_type())
G_DECLARE_FINAL_TYPE(HolmvikColumnClamp, holmvik_column_clamp, HOLMVIK, COLUMN_CLAMP, GtkWidget)
G_END_DECLS

struct _HolmvikColumnClamp {
  GtkWidget parent_instance;
  GtkWidget* child;
  int maximum;
};

G_DEFINE_FINAL_TYPE(HolmvikColumnClamp, holmvik_column_clamp, GTK_TYPE_WIDGET)

namespace {

// The child's width for the given available width: at most the maximum, never
// below the child's own minimum.
int childWidthFor(HolmvikColumnClamp* self, int available) {
  // With a child minimum of 200 and a maximum of 600, 1000 available gives 600, 400 gives 400, and
  // 100 gives 200: the child's minimum wins even over the maximum.
  int minimum = 0;
  gtk_widget_measure(self->child, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, nullptr, nullptr,
                     nullptr);
  return std::max(minimum, std::min(available, self->maximum));
}

void clampMeasure(GtkWidget* widget, GtkOrientation orientation, int forSize, int* minimum,
                  int* natural, int* minimumBaseline, int* naturalBaseline) {
  auto* self = HOLMVIK_COLUMN_CLAMP(widget);
  *minimum = *natural = 0;
  *minimumBaseline = *naturalBaseline = -1;
  // With no child, or a hidden one, the sizes stay 0 and the baselines -1, meaning none.
  if (!self->child || !gtk_widget_should_layout(self->child)) return;

  if (orientation == GTK_ORIENTATION_HORIZONTAL) {
    int childMin = 0;
    // The natural width below is the full maximum even if the child would be content with less, so
    // the column grows to it where there is room.
    gtk_widget_measure(self->child, orientation, -1, &childMin, nullptr, nullptr, nullptr);
    *minimum = childMin;
    *natural = std::max(childMin, self->maximum);
    return;
  }
  // A negative size means that no width is given yet; the height is then measured as if the
  // maximum were available.
  const int width = childWidthFor(self, forSize < 0 ? self->maximum : forSize);
  gtk_widget_measure(self->child, orientation, width, minimum, natural, nullptr, nullptr);
}

void clampAllocate(GtkWidget* widget, int width, int height, int baseline) {
  auto* self = HOLMVIK_COLUMN_CLAMP(widget);
  if (!self->child || !gtk_widget_should_layout(self->child)) return;
  const int childWidth = childWidthFor(self, width);
  // For a width of 1000 and a child of 600 the offset is 200. When the child's minimum exceeds the
  // width, the offset is held at 0, so the child starts at the left edge.
  const GtkAllocation allocation{std::max(0, (width - childWidth) / 2), 0, childWidth, height};
  gtk_widget_size_allocate(self->child, &allocation, baseline);
}

GtkSizeRequestMode clampRequestMode(GtkWidget*) {
  return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void clampDispose(GObject* object) {
  auto* self = HOLMVIK_COLUMN_CLAMP(object);
  // Dispose can run more than once. The pointer is set to null along with the unparenting, so a
  // second run does nothing here.
  g_clear_pointer(&self->child, gtk_widget_unparent);
  G_OBJECT_CLASS(holmvik_column_clamp_parent_class)->dispose(object);
}

}  // namespace

static void holmvik_column_clamp_class_init(HolmvikColumnClampClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = clampDispose;
  GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
  widgetClass->measure = clampMeasure;
  widgetClass->size_allocate = clampAllocate;
  widgetClass->get_request_mode = clampRequestMode;
  gtk_widget_class_set_css_name(widgetClass, "clamp");
  // A plain container to assistive technologies, as a box is; otherwise GTK 4.8
  // names it after its type.
  gtk_widget_class_set_accessible_role(widgetClass, GTK_ACCESSIBLE_ROLE_GENERIC);
}

static void holmvik_column_clamp_init(HolmvikColumnClamp* self) {
  self->child = nullptr;
  self->maximum = 0;
}

namespace holmvik::gtk {

// The child must not have a parent yet. The clamp holds it from here until dispose, and the
// returned widget has a floating reference for its future parent to take.
GtkWidget* columnClampNew(GtkWidget* child, int maximumWidth) {
  auto* self = HOLMVIK_COLUMN_CLAMP(g_object_new(HOLMVIK_TYPE_COLUMN_CLAMP, nullptr));
  self->maximum = maximumWidth;
  self->child = child;
  gtk_widget_set_parent(child, GTK_WIDGET(self));
  return GTK_WIDGET(self);
}

}  // namespace holmvik::gtk
