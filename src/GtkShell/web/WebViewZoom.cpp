#include "web/WebView.h"

namespace holmvik::gtk {

// Zoom scales text and images alike; touchpad pinches magnify the page on
// their own, apart from this factor.
void WebView::setPageZoom(double zoom) {
  webkit_web_view_set_zoom_level(view_.get(), zoom);
}

double WebView::pageZoom() const {
  return webkit_web_view_get_zoom_level(view_.get());
}

}  // namespace holmvik::gtk
