/* xcb_floor: the least any X program can do to put a window on screen: one xcb connection, one
 * 400x47 window with a title, mapped at once and filled on every Expose. The floor the resident
 * launcher's show is compared with in the start-up table (same display, same window manager).
 * Runs until it is killed or the window is closed.
 *
 * usage: xcb_floor */

#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

int main(void) {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(NULL, &screen_number);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  xcb_screen_t* screen = it.data;

  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 400, 47, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const char title[] = "xcb_floor";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      (uint32_t)strlen(title), title);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const uint32_t foreground[] = {screen->black_pixel};
  xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, foreground);
  xcb_map_window(c, window);
  xcb_flush(c);

  xcb_generic_event_t* event;
  while ((event = xcb_wait_for_event(c)) != NULL) {
    if ((event->response_type & 0x7f) == XCB_EXPOSE) {
      const xcb_rectangle_t field = {2, 2, 396, 43};
      xcb_poly_rectangle(c, window, gc, 1, &field);
      xcb_flush(c);
    }
    free(event);
  }
  xcb_disconnect(c);
  return 0;
}
