// startup_probe: starts one program on the X display in $DISPLAY and measures, from just before its
// exec, when its first top-level window is on screen and painted, and its peak memory; optionally
// it then types a key with XTest and measures until the program's last redraw.
//
// How the moments are taken (all on CLOCK_MONOTONIC, at the moment the probe reads the event):
//   * The probe selects SubstructureNotify on the root window before it forks. Every child of the
//     root created afterwards by another client than the window manager (told apart by the
//     client part of the window id, compared with the manager's _NET_SUPPORTING_WM_CHECK window)
//     is a candidate: the probe selects StructureNotify and Exposure on it, creates a DAMAGE
//     object on it, and sets its background to None so that the server's background fill at map
//     time causes no damage: every damage seen afterwards is the program's own drawing.
//   * map: the first candidate that is mapped is the target; with a window manager it is
//     reparented into a frame and the moment counted is when it becomes viewable (it and every
//     ancestor mapped): on each MapNotify from then on the probe asks GetWindowAttributes without
//     waiting, and the first answer that says viewable dates the map to the last MapNotify the
//     server had sent before it (events carry the number of the probe's last request processed).
//     Each adoption asks the same, so that a window mapped and reparented before the probe's
//     selection took effect (it then sends no MapNotify the probe sees) is still found.
//   * expose: the first Expose on the target.
//   * paint: the first DamageNotify on the target after it became viewable (drawing into an
//     unviewable window is clipped away and causes none).
//   * settle: the last damage anywhere on the screen (a DAMAGE object on the root window, which
//     the server also damages for drawing into any window inside it) before `quiet` ms pass
//     without one.
//   * key (with --key): after settling, the pointer is moved into the target and the input focus
//     set to it, and once drawing is quiet again, KeyPress and KeyRelease are sent with XTest.
//     The time reported runs to the last damage on the root window (the target, any popup it
//     maps, a frame whose title changes) before `quiet` ms pass without one. Damage events carry
//     the sequence number of the probe's last request processed when they were generated, so
//     drawing the server had already done before the fake key press is told apart and not
//     counted. With --key-at-once the key is typed as soon as the target is painted (the focus
//     given to it first), without waiting for start-up drawing to settle: what a user typing
//     at once waits for, whatever the program still does after its first paint. The probe empties each DAMAGE object as soon as it reports (report level
//     NonEmpty), so every later drawing raises a new event; the events are not rectangles but
//     moments.
//   * peak memory: VmHWM of the child read after settling (hwm_start_kb) and at the end
//     (hwm_kb), and ru_maxrss from wait4 once the probe has ended the child by its PID; VmRSS at
//     the end (rss_kb). With --memory-pid, VmHWM and VmRSS are read from that process instead
//     (a launcher that was running before the probe started, whose window the child asked for).
//
// Windows made before the fork: every top-level window that exists unmapped when the probe
// starts is adopted before the fork as a candidate, just as a window created afterwards would
// be, so a program that only asks an already running process to map a window it made earlier is
// measured the same way (its first mapped candidate is the target). Windows already mapped then
// are left alone.
//
// --client: the child is a client that asks another process for the window and exits; its exit
// (with status 0) does not end the measurement. --leave-running: the child is not ended at the
// end (the launcher it became stays for the next run; its PID is reported as child_pid).
// --class NAME: only a window whose WM_CLASS names NAME (as its instance or its class) can be the
// target; the others are still adopted, but their maps are passed over. Wine, for one, maps no
// other window for a program, but every Wine process makes a few unmapped top-level windows
// (its input-method window, popups made ahead) and the prefix's desktop process makes its own.
// The property is read (a round trip) when a candidate is mapped, after the map is dated.
// --close: at the end, the pointer is moved into the target, the focus given to it, and Escape
// typed with XTest; the probe then waits until the target is unmapped or destroyed (closed=1).
// --ready-pid PID (with --close): after the target is gone, the CPU time of PID's main thread
// (/proc/PID/schedstat, in nanoseconds) is read every millisecond until it has not grown for
// `quiet` ms; ready_ms is from the target's going to the last growth seen (a resident
// launcher's window thread building its next window), ready_cpu_ms the CPU time the thread
// used meanwhile (it may also have been woken by events unrelated to the next window).
// work_ms is from the target's going to the end of the thread's first busy stretch, the last
// growth before the first pause of 50 ms: the work done on the close itself, apart from later
// wake-ups (Qt's X11 platform wakes a program 100 ms after its focused window goes, to tell
// that no window of it is active any more).
// A program that maps its window straight after creating it (or a loaded machine that keeps the
// probe waiting) can have it mapped before the probe's set-up requests for it are processed (the
// line then says late_adopt=1). The server's
// background fill is then not seen either (the damage object did not exist yet), but drawing the
// program did before the set-up is missed too, so paint is the next drawing: dmenu, for one,
// draws again on Expose. expose is then "-", as the selection came too late.
//
// Set STARTUP_PROBE_TRACE=1 to have every event printed on standard error with its time.
//
// Output: one line of key=value pairs on standard output; the exit status is 0 when the window
// was mapped and painted (and the key redraw seen, with --key), 1 otherwise, 2 on a usage error.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/startup/probe_child.h"

namespace dartlaunch::startup_bench {
namespace {

struct Options {
  std::vector<std::string> command;
  std::string stdin_path;
  std::string log_path;
  std::string key;  // characters to type, lower-case letters, digits, blank
  std::string window_class;  // with --class: the WM_CLASS instance or class the target must have
  int timeout_ms = 30000;
  int quiet_ms = 300;
  int grace_ms = 2000;
  int memory_pid = 0;  // 0: the child's own memory
  int ready_pid = 0;   // with --close: the process whose thread's work after the close is timed
  bool key_at_once = false;
  bool client = false;
  bool leave_running = false;
  bool close = false;
};

const char* const kUsage =
    "usage: startup_probe [--stdin FILE] [--log FILE] [--key CHARS] [--key-at-once] [--timeout-ms N]\n"
    "                     [--quiet-ms N] [--grace-ms N] [--memory-pid PID] [--class NAME] [--client]\n"
    "                     [--leave-running] [--close] [--ready-pid PID] -- COMMAND [ARG...]\n";

bool parse_int(const char* text, int& out, long max = 3'600'000) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > max) return false;
  out = static_cast<int>(v);
  return true;
}

bool parse_options(int argc, char** argv, Options& o) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--client") { o.client = true; continue; }
    if (a == "--leave-running") { o.leave_running = true; continue; }
    if (a == "--close") { o.close = true; continue; }
    if (a == "--key-at-once") { o.key_at_once = true; continue; }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--stdin") o.stdin_path = v;
    else if (a == "--log") o.log_path = v;
    else if (a == "--key") o.key = v;
    else if (a == "--class") o.window_class = v;
    else if (a == "--timeout-ms") { if (!parse_int(v, o.timeout_ms)) return false; }
    else if (a == "--quiet-ms") { if (!parse_int(v, o.quiet_ms)) return false; }
    else if (a == "--grace-ms") { if (!parse_int(v, o.grace_ms)) return false; }
    else if (a == "--ready-pid") { if (!parse_int(v, o.ready_pid, 0x7fffffff) || o.ready_pid == 0) return false; }
    else if (a == "--memory-pid") { if (!parse_int(v, o.memory_pid, 0x7fffffff) || o.memory_pid == 0) return false; }
    else return false;
  }
  for (; i < argc; ++i) o.command.emplace_back(argv[i]);
  return !o.command.empty();
}

// True when the 16-bit event sequence number a is at or after the request sequence b.
bool seq_at_or_after(uint16_t a, unsigned int b) {
  return static_cast<int16_t>(static_cast<uint16_t>(a - static_cast<uint16_t>(b))) >= 0;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> owned(T* p) {
  return Reply<T>(p, &std::free);
}

struct Candidate {
  xcb_damage_damage_t damage = 0;
  unsigned int setup_seq = 0;  // the request that set its background to None
};

class Probe {
 public:
  explicit Probe(const Options& o)
      : opt_(o), trace_(std::getenv("STARTUP_PROBE_TRACE") != nullptr) {}

  int run();

 private:
  void connect();
  void find_wm_client();
  void adopt(xcb_window_t w, bool ask = true);
  void adopt_existing();
  void handle(xcb_generic_event_t* ev, double t);
  void trace(const xcb_generic_event_t* ev, uint8_t type, double t) const;
  void ask_map_state(xcb_window_t w);
  bool class_matches(xcb_window_t w);
  void poll_map_state();
  // Reads and handles events until done() or the deadline; returns false at the deadline or when
  // the child has exited.
  template <typename Done>
  bool pump(double deadline, Done done);
  void prepare_key();
  bool type_key();
  bool close_target();
  // With --ready-pid: waits until that process's main thread has used no CPU for `quiet` ms
  // after the close; sets t_ready_.
  void wait_ready();
  xcb_keycode_t keycode_for(xcb_keysym_t sym);
  pid_t memory_pid() const { return opt_.memory_pid ? opt_.memory_pid : child_.pid; }
  bool child_failed() const {
    return child_gone_ && (!opt_.client || !WIFEXITED(child_status_) || WEXITSTATUS(child_status_) != 0);
  }
  std::string target_title();
  void report(bool ok, const std::string& why);

  const Options& opt_;
  const bool trace_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  uint32_t id_mask_ = 0;
  uint32_t own_base_ = 0;
  uint32_t wm_base_ = 0;
  bool have_wm_ = false;
  uint8_t damage_event_ = 0;
  xcb_damage_damage_t root_damage_ = 0;

  Child child_;
  bool child_gone_ = false;
  int child_status_ = 0;
  long child_maxrss_ = -1;
  double t_child_exit_ = -1;

  std::unordered_map<xcb_window_t, Candidate> candidates_;
  xcb_window_t target_ = 0;
  bool late_adopt_ = false;
  struct MapAsk {
    unsigned int seq;
    xcb_window_t window;
  };
  std::vector<MapAsk> map_asks_;                   // GetWindowAttributes requests in flight
  std::vector<std::pair<uint16_t, double>> maps_;  // every MapNotify: sequence, time
  double t_map_ = -1, t_expose_ = -1, t_paint_ = -1, t_last_damage_ = -1, t_settle_ = -1;
  int damage_events_ = 0;

  bool key_armed_ = false;
  unsigned int key_seq_ = 0;
  double t_key_ = -1, t_key_last_ = -1;
  int key_damage_events_ = 0;

  std::string title_;
  long hwm_start_kb_ = -1, hwm_kb_ = -1, rss_kb_ = -1, maxrss_kb_ = -1;
  bool target_gone_ = false;
  bool closed_ = false;
  double t_gone_ = -1, t_ready_ = -1, t_work_ = -1;
  double ready_cpu_ms_ = -1;  // CPU time the thread used meanwhile
};

void Probe::connect() {
  int screen_no = 0;
  c_ = xcb_connect(nullptr, &screen_no);
  if (xcb_connection_has_error(c_)) throw std::runtime_error("cannot open display $DISPLAY");
  fcntl(xcb_get_file_descriptor(c_), F_SETFD, FD_CLOEXEC);
  const xcb_setup_t* setup = xcb_get_setup(c_);
  auto it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screen_no; ++i) xcb_screen_next(&it);
  root_ = it.data->root;
  id_mask_ = setup->resource_id_mask;
  own_base_ = setup->resource_id_base;

  const xcb_query_extension_reply_t* dmg = xcb_get_extension_data(c_, &xcb_damage_id);
  if (!dmg || !dmg->present) throw std::runtime_error("the X server has no DAMAGE extension");
  damage_event_ = dmg->first_event;
  auto dv = owned(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
  if (!dv) throw std::runtime_error("DAMAGE version query failed");
  const xcb_query_extension_reply_t* xt = xcb_get_extension_data(c_, &xcb_test_id);
  if (!opt_.key.empty() && (!xt || !xt->present))
    throw std::runtime_error("the X server has no XTEST extension");

  find_wm_client();
  root_damage_ = xcb_generate_id(c_);
  xcb_damage_create(c_, root_damage_, root_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
  adopt_existing();
  // Round trip so that the selection is in force before the child starts.
  free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

// The window manager's windows (frames, its check window) belong to the client that owns the
// window named by _NET_SUPPORTING_WM_CHECK; they are never candidates.
void Probe::find_wm_client() {
  auto atom = owned(xcb_intern_atom_reply(
      c_, xcb_intern_atom(c_, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr));
  if (!atom) return;
  auto prop = owned(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, root_, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
  if (!prop || xcb_get_property_value_length(prop.get()) != 4) return;
  const auto w = *static_cast<xcb_window_t*>(xcb_get_property_value(prop.get()));
  wm_base_ = w & ~id_mask_;
  have_wm_ = true;
}

// Top-level windows that exist, unmapped, before the fork: a process already running (a launcher
// kept resident) may map one of them for the child. Those already mapped are not candidates. The
// root's SubstructureNotify is selected before the tree is read, so a window made in between is
// seen either way (adopt() takes each window once).
void Probe::adopt_existing() {
  auto tree = owned(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
  if (!tree) throw std::runtime_error("cannot read the root window's children");
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  std::vector<xcb_get_window_attributes_cookie_t> asks;
  asks.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) asks.push_back(xcb_get_window_attributes(c_, children[i]));
  for (int i = 0; i < count; ++i) {
    auto attr = owned(xcb_get_window_attributes_reply(c_, asks[static_cast<size_t>(i)], nullptr));
    if (attr && attr->map_state == XCB_MAP_STATE_UNMAPPED) adopt(children[i], false);
  }
}

void Probe::adopt(xcb_window_t w, bool ask) {
  const uint32_t base = w & ~id_mask_;
  if (base == own_base_ || (have_wm_ && base == wm_base_) || candidates_.count(w)) return;
  Candidate cand;
  // CW values go in the order of their bits: BACK_PIXMAP (1) before EVENT_MASK (2048).
  const uint32_t values[] = {XCB_BACK_PIXMAP_NONE,
                             XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE};
  cand.setup_seq =
      xcb_change_window_attributes(c_, w, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values).sequence;
  cand.damage = xcb_generate_id(c_);
  xcb_damage_create(c_, cand.damage, w, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  candidates_.emplace(w, cand);
  // A program can create, map and (through the window manager) reparent a window before these
  // requests are processed; the answer tells.
  if (ask) ask_map_state(w);
}

// One line per event on standard error, for reading where the time goes.
void Probe::trace(const xcb_generic_event_t* ev, uint8_t type, double t) const {
  const char* name = "other";
  uint32_t window = 0;
  if (type == damage_event_ + XCB_DAMAGE_NOTIFY) {
    name = "Damage";
    window = reinterpret_cast<const xcb_damage_notify_event_t*>(ev)->drawable;
  } else if (type == XCB_CREATE_NOTIFY) {
    name = "CreateNotify";
    window = reinterpret_cast<const xcb_create_notify_event_t*>(ev)->window;
  } else if (type == XCB_MAP_NOTIFY) {
    name = "MapNotify";
    window = reinterpret_cast<const xcb_map_notify_event_t*>(ev)->window;
  } else if (type == XCB_REPARENT_NOTIFY) {
    name = "ReparentNotify";
    window = reinterpret_cast<const xcb_reparent_notify_event_t*>(ev)->window;
  } else if (type == XCB_EXPOSE) {
    name = "Expose";
    window = reinterpret_cast<const xcb_expose_event_t*>(ev)->window;
  } else if (type == XCB_CONFIGURE_NOTIFY) {
    name = "ConfigureNotify";
    window = reinterpret_cast<const xcb_configure_notify_event_t*>(ev)->window;
  } else if (type == XCB_UNMAP_NOTIFY) {
    name = "UnmapNotify";
    window = reinterpret_cast<const xcb_unmap_notify_event_t*>(ev)->window;
  } else if (type == XCB_DESTROY_NOTIFY) {
    name = "DestroyNotify";
    window = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->window;
  } else if (type == 0) {
    name = "Error";
  }
  char other[16];
  if (name == std::string("other")) {
    std::snprintf(other, sizeof other, "event %u", type);
    name = other;
  }
  std::fprintf(stderr, "%9.2f ms  %-16s seq %5u  window 0x%08x%s\n", t - child_.exec_ms, name,
               ev->sequence, window, window && window == target_ ? "  (target)" : "");
}

// True without --class; otherwise whether the window's WM_CLASS (instance and class, each ended
// by a NUL) holds the name asked for.
bool Probe::class_matches(xcb_window_t w) {
  if (opt_.window_class.empty()) return true;
  auto prop = owned(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
  if (!prop) return false;
  const char* value = static_cast<const char*>(xcb_get_property_value(prop.get()));
  const int length = xcb_get_property_value_length(prop.get());
  const std::string both(value, static_cast<size_t>(std::max(length, 0)));
  size_t begin = 0;
  while (begin < both.size()) {
    size_t end = both.find('\0', begin);
    if (end == std::string::npos) end = both.size();
    if (both.compare(begin, end - begin, opt_.window_class) == 0) return true;
    begin = end + 1;
  }
  if (trace_) std::fprintf(stderr, "window 0x%08x mapped, WM_CLASS does not name %s\n", w,
                           opt_.window_class.c_str());
  return false;
}

// Asks, without waiting, for a window's map state; poll_map_state() takes the answers up, so that
// events keep being read (and timed) while they are on their way.
void Probe::ask_map_state(xcb_window_t w) {
  map_asks_.push_back({xcb_get_window_attributes(c_, w).sequence, w});
  xcb_flush(c_);
}

// The server answers in request order, after every event it generated before it processed the
// request, so a map that an answer finds is dated by the last MapNotify numbered before the
// request (the map of the window itself or of the frame that made it viewable).
void Probe::poll_map_state() {
  while (!map_asks_.empty()) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    const MapAsk ask = map_asks_.front();
    if (!xcb_poll_for_reply(c_, ask.seq, &reply, &error)) return;
    map_asks_.erase(map_asks_.begin());
    auto attr = owned(static_cast<xcb_get_window_attributes_reply_t*>(reply));
    std::free(error);
    if (!attr || attr->map_state == XCB_MAP_STATE_UNMAPPED) continue;
    if (!target_) {
      if (!class_matches(ask.window)) continue;
      // Mapped before its adoption took effect: no MapNotify of its own came, or will.
      target_ = ask.window;
      late_adopt_ = true;
    }
    if (ask.window != target_ || t_map_ >= 0 || attr->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    for (const auto& [map_seq, t] : maps_) {
      if (!seq_at_or_after(map_seq, ask.seq)) t_map_ = t;
    }
    if (t_map_ < 0) t_map_ = now_ms();
  }
}

void Probe::handle(xcb_generic_event_t* ev, double t) {
  const uint8_t type = ev->response_type & 0x7f;
  if (trace_) trace(ev, type, t);
  if (type == 0) return;  // an error, e.g. BadWindow for a window destroyed before adoption
  if (type == damage_event_ + XCB_DAMAGE_NOTIFY) {
    auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(ev);
    // Empty the damage so that the next drawing raises a new event.
    xcb_damage_subtract(c_, d->damage, XCB_NONE, XCB_NONE);
    xcb_flush(c_);
    ++damage_events_;
    t_last_damage_ = t;
    // Drawing into a window that is not viewable is clipped away and damages nothing.
    if (t_paint_ < 0 && target_ && d->drawable == target_) t_paint_ = t;
    if (key_armed_ && d->damage == root_damage_ && seq_at_or_after(d->sequence, key_seq_)) {
      ++key_damage_events_;
      t_key_last_ = t;
    }
    return;
  }
  switch (type) {
    case XCB_CREATE_NOTIFY: {
      auto* e = reinterpret_cast<xcb_create_notify_event_t*>(ev);
      if (e->parent == root_) adopt(e->window);
      break;
    }
    case XCB_MAP_NOTIFY: {
      auto* e = reinterpret_cast<xcb_map_notify_event_t*>(ev);
      maps_.emplace_back(e->sequence, t);
      if (!target_) {
        auto it = candidates_.find(e->window);
        if (it == candidates_.end() || !class_matches(e->window)) break;
        target_ = e->window;
        late_adopt_ = !seq_at_or_after(e->sequence, it->second.setup_seq);
      }
      if (t_map_ >= 0) break;
      if (e->window == target_ && e->event == root_) {
        t_map_ = t;  // a child of the root is viewable once mapped
      } else {
        ask_map_state(target_);
      }
      break;
    }
    case XCB_EXPOSE: {
      auto* e = reinterpret_cast<xcb_expose_event_t*>(ev);
      if (e->window == target_ && t_expose_ < 0) t_expose_ = t;
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(ev);
      if (target_ && e->window == target_ && t_map_ >= 0 && !target_gone_) {
        target_gone_ = true;
        t_gone_ = t;
      }
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
      if (target_ && e->window == target_ && !target_gone_) {
        target_gone_ = true;
        t_gone_ = t;
      }
      break;
    }
    default:
      break;
  }
}

template <typename Done>
bool Probe::pump(double deadline, Done done) {
  pollfd pfd{xcb_get_file_descriptor(c_), POLLIN, 0};
  while (!done()) {
    if (xcb_connection_has_error(c_)) throw std::runtime_error("lost the X connection");
    if (!child_gone_ && reap_if_exited(child_.pid, child_status_, child_maxrss_)) {
      child_gone_ = true;
      t_child_exit_ = now_ms();
    }
    if (child_failed()) return false;
    const double now = now_ms();
    if (now >= deadline) return false;
    // Short waits so that a quiet period ends on time and an exited child is noticed.
    const int wait = static_cast<int>(std::min(deadline - now, 5.0)) + 1;
    poll(&pfd, 1, wait);
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
      handle(ev, now_ms());
      std::free(ev);
    }
    poll_map_state();
  }
  return true;
}

xcb_keycode_t Probe::keycode_for(xcb_keysym_t sym) {
  const xcb_setup_t* setup = xcb_get_setup(c_);
  const uint8_t first = setup->min_keycode;
  const uint8_t count = static_cast<uint8_t>(setup->max_keycode - first + 1);
  auto map = owned(xcb_get_keyboard_mapping_reply(
      c_, xcb_get_keyboard_mapping(c_, first, count), nullptr));
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int per = map->keysyms_per_keycode;
  // Latin-1 keysyms equal the character codes; the unshifted symbol is the first of each keycode.
  for (int k = 0; k < count; ++k) {
    if (syms[k * per] == sym) return static_cast<xcb_keycode_t>(first + k);
  }
  return 0;
}

// Moves the pointer into the target and gives it the input focus, as a user's click would.
void Probe::prepare_key() {
  auto geo = owned(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, target_), nullptr));
  const int16_t x = geo ? static_cast<int16_t>(geo->width / 2) : 1;
  const int16_t y = geo ? static_cast<int16_t>(geo->height / 2) : 1;
  xcb_warp_pointer(c_, XCB_NONE, target_, 0, 0, 0, 0, x, y);
  xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, target_, XCB_CURRENT_TIME);
  xcb_flush(c_);
}

bool Probe::type_key() {
  std::vector<xcb_keycode_t> codes;
  for (char ch : opt_.key) {
    const xcb_keycode_t code = keycode_for(static_cast<unsigned char>(ch));
    if (!code) throw std::runtime_error(std::string("no key for '") + ch + "' in the keyboard map");
    codes.push_back(code);
  }
  t_key_ = now_ms();
  bool first = true;
  for (xcb_keycode_t code : codes) {
    const unsigned int seq =
        xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0).sequence;
    if (first) key_seq_ = seq;
    first = false;
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  key_armed_ = true;
  xcb_flush(c_);
  const double deadline = t_key_ + opt_.timeout_ms;
  return pump(deadline, [&] {
    return t_key_last_ >= 0 && now_ms() - t_key_last_ >= opt_.quiet_ms;
  });
}

// Types Escape into the target, as a user closing it would, and waits until it is unmapped or
// destroyed. An open completion list takes the first Escape, so it is typed again (up to three
// times) while the window stays.
bool Probe::close_target() {
  const xcb_keycode_t code = keycode_for(0xff1b);  // XK_Escape
  if (!code) throw std::runtime_error("no Escape key in the keyboard map");
  prepare_key();
  const double deadline = now_ms() + opt_.timeout_ms;
  for (int attempt = 0; attempt < 3 && !target_gone_; ++attempt) {
    xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_);
    const double wait_until = attempt < 2 ? std::min(deadline, now_ms() + 1000) : deadline;
    pump(wait_until, [&] { return target_gone_; });
  }
  return target_gone_;
}

// The CPU time, in nanoseconds, of the process's main thread; -1 when it cannot be read.
long long thread_cpu_ns(int pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/schedstat", pid);
  FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  long long ns = -1;
  if (std::fscanf(f, "%lld", &ns) != 1) ns = -1;
  std::fclose(f);
  return ns;
}

// The pause that ends the thread's first busy stretch after the close (work_ms).
constexpr double kWorkPauseMs = 50;

void Probe::wait_ready() {
  long long last = thread_cpu_ns(opt_.ready_pid);
  if (last < 0 || t_gone_ < 0) return;
  const long long first = last;
  double t_last_growth = t_gone_;
  const double deadline = now_ms() + opt_.timeout_ms;
  while (now_ms() < deadline) {
    poll(nullptr, 0, 1);
    const long long cpu = thread_cpu_ns(opt_.ready_pid);
    if (cpu < 0) return;
    const double t = now_ms();
    if (cpu != last) {
      last = cpu;
      t_last_growth = t;
    } else {
      if (t_work_ < 0 && t - t_last_growth >= kWorkPauseMs) t_work_ = t_last_growth;
      if (t - t_last_growth >= opt_.quiet_ms) break;
    }
  }
  t_ready_ = t_last_growth;
  if (t_work_ < 0) t_work_ = t_last_growth;
  ready_cpu_ms_ = static_cast<double>(last - first) / 1e6;
}

std::string Probe::target_title() {
  if (!target_) return "";
  auto prop = owned(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, target_, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
      nullptr));
  if (!prop) return "";
  std::string title(static_cast<const char*>(xcb_get_property_value(prop.get())),
                    static_cast<size_t>(xcb_get_property_value_length(prop.get())));
  for (char& ch : title) {
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '=') ch = '_';
  }
  return title;
}

void Probe::report(bool ok, const std::string& why) {
  auto ms = [&](double t) -> std::string {
    if (t < 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", t - child_.exec_ms);
    return buf;
  };
  std::string key_ms = "-";
  if (t_key_ >= 0 && t_key_last_ >= 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", t_key_last_ - t_key_);
    key_ms = buf;
  }
  std::string ready_ms = "-";
  if (t_ready_ >= 0 && t_gone_ >= 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", t_ready_ - t_gone_);
    ready_ms = buf;
    std::snprintf(buf, sizeof buf, " ready_cpu_ms=%.2f work_ms=%.2f", ready_cpu_ms_, t_work_ - t_gone_);
    ready_ms += buf;
  }
  std::printf(
      "ok=%d map_ms=%s expose_ms=%s paint_ms=%s settle_ms=%s key_ms=%s ready_ms=%s hwm_start_kb=%ld hwm_kb=%ld "
      "rss_kb=%ld maxrss_kb=%ld client_exit_ms=%s child_pid=%ld closed=%d damage_events=%d "
      "key_damage_events=%d late_adopt=%d wm=%d title=%s%s%s\n",
      ok ? 1 : 0, ms(t_map_).c_str(), ms(t_expose_).c_str(), ms(t_paint_).c_str(),
      ms(t_settle_).c_str(), key_ms.c_str(), ready_ms.c_str(), hwm_start_kb_, hwm_kb_, rss_kb_, maxrss_kb_,
      ms(t_child_exit_).c_str(), static_cast<long>(child_.pid), closed_ ? 1 : 0, damage_events_,
      key_damage_events_, late_adopt_ ? 1 : 0, have_wm_ ? 1 : 0, title_.c_str(),
      why.empty() ? "" : " why=", why.c_str());
  std::fflush(stdout);
}

// The driver's last resort when a run overstays: the probe is sent SIGTERM (or SIGINT) and takes
// the measured program with it, by its PID.
volatile sig_atomic_t g_child_pid = 0;

extern "C" void end_on_signal(int sig) {
  if (g_child_pid > 0) kill(static_cast<pid_t>(g_child_pid), SIGKILL);
  _exit(128 + sig);
}

int Probe::run() {
  connect();
  struct sigaction sa {};
  sa.sa_handler = end_on_signal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  child_ = spawn(opt_.command, opt_.stdin_path, opt_.log_path);
  g_child_pid = child_.pid;
  std::string why;
  bool ok = false;
  try {
    const double deadline = child_.exec_ms + opt_.timeout_ms;
    const bool at_once = opt_.key_at_once && !opt_.key.empty();
    // Start-up: mapped, painted, then quiet (with --key-at-once: painted).
    ok = pump(deadline, [&] {
      return t_paint_ >= 0 && (at_once || now_ms() - t_last_damage_ >= opt_.quiet_ms);
    });
    if (!ok) why = child_failed() ? "exited" : (t_map_ < 0 ? "not_mapped" : "not_painted");
    if (ok && at_once) {
      prepare_key();
      ok = type_key();
      key_armed_ = false;
      if (!ok) why = child_failed() ? "exited_after_key" : "no_redraw_after_key";
      if (ok) title_ = target_title();
    } else if (ok) {
      t_settle_ = t_last_damage_;
      hwm_start_kb_ = peak_rss_kb(memory_pid());
      title_ = target_title();
    }
    if (ok && !at_once && !opt_.key.empty()) {
      prepare_key();
      // Let the redraw that focus causes pass before the key is sent.
      const double since = now_ms();
      pump(since + opt_.timeout_ms, [&] {
        const double last = std::max(since, t_last_damage_);
        return now_ms() - last >= opt_.quiet_ms;
      });
      ok = type_key();
      key_armed_ = false;  // what closing draws is not the keystroke's
      if (!ok) why = child_failed() ? "exited_after_key" : "no_redraw_after_key";
    }
    if (ok) {
      hwm_kb_ = peak_rss_kb(memory_pid());
      rss_kb_ = resident_kb(memory_pid());
    }
    if (ok && opt_.close) {
      closed_ = close_target();
      ok = closed_;
      if (!ok) why = child_failed() ? "exited_before_close" : "not_closed";
      if (ok && opt_.ready_pid) wait_ready();
    }
  } catch (const std::exception& e) {
    why = e.what();
    for (char& ch : why) {
      if (ch == ' ') ch = '_';
    }
    ok = false;
  }
  if (hwm_kb_ < 0) hwm_kb_ = peak_rss_kb(memory_pid());
  if (rss_kb_ < 0) rss_kb_ = resident_kb(memory_pid());
  if (opt_.client && !child_gone_) {
    // The client answers once the window is shown; give it the grace period to finish.
    const double until = now_ms() + opt_.grace_ms;
    while (!child_gone_ && now_ms() < until) {
      child_gone_ = reap_if_exited(child_.pid, child_status_, child_maxrss_);
      if (!child_gone_) poll(nullptr, 0, 2);
    }
  }
  if (child_gone_) {
    maxrss_kb_ = child_maxrss_;
  } else if (!(ok && opt_.leave_running)) {
    maxrss_kb_ = end_child(child_.pid, opt_.grace_ms);
  }
  g_child_pid = 0;
  report(ok, why);
  xcb_disconnect(c_);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace dartlaunch::startup_bench

int main(int argc, char** argv) {
  using namespace dartlaunch::startup_bench;
  Options opt;
  if (!parse_options(argc, argv, opt)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    Probe probe(opt);
    return probe.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup_probe: %s\n", e.what());
    return 1;
  }
}
