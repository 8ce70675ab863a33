/*
 * Watches and drives windows over one xcb connection: it records when they are mapped, resized and
 * drawn, reads their properties, and gives key and pointer input through XTest. open() must
 * succeed before the other methods are used. Events are taken in only while a method reads them;
 * handle() stamps and files them by window, and the waiting methods search those records until
 * their deadline. Questions about properties, geometry and focus are round trips of their own. The
 * records have no lock, so calls belong on one thread.
 */
#include "tests/kit/XWatch.h"

#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace idq::kit {
namespace {

constexpr std::uint32_t kControlKeysym = 0xFFE3;  // Control_L
constexpr std::uint32_t kAltKeysym = 0xFFE9;      // Alt_L
constexpr std::uint32_t kShiftKeysym = 0xFFE1;    // Shift_L

// The keysym of a key name, or 0.
std::uint32_t keysymNamed(const std::string& name) {
  static const std::map<std::string, std::uint32_t> named = {{"Return", 0xFF0D},
                                                             {"Escape", 0xFF1B},
                                                             {"Tab", 0xFF09},
                                                             {"BackSpace", 0xFF08},
                                                             {"space", 0x20}};
  if (const auto found = named.find(name); found != named.end()) return found->second;
  // The space is left out here because keys() splits at it; it goes by its name instead.
  if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
    return static_cast<unsigned char>(name[0]);
  }
  if (name.size() >= 2 && name[0] == 'F') {
    // The function keys' keysyms follow one another: "F5" gives 0xFFBE + 5 - 1 = 0xFFC2. A name
    // such as "Foo" gives 0 from atoi and is turned away by the range check.
    const int number = std::atoi(name.c_str() + 1);
    if (number >= 1 && number <= 12) return 0xFFBE + static_cast<std::uint32_t>(number) - 1;
  }
  return 0;
}

// Areas that merely touch do not meet: with one from x 0, 10 wide, and another from x 10, the test
// 10 < 0 + 10 fails.
bool meets(const XArea& a, const XArea& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A round trip: everything sent before has been handled by the server.
void sync(xcb_connection_t* connection) {
  // The focus is of no interest here. The server handles a connection's requests in order, so the
  // reply to this one shows that the earlier ones are done.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace

XWatch::~XWatch() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

bool XWatch::open() {
  // xcb_connect gives an object even when it fails, so the error has to be asked for. The
  // destructor releases the object in either case.
  connection_ = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection_) != 0) return false;
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  root_ = xcb_setup_roots_iterator(setup).data->root;

  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
  const xcb_query_extension_reply_t* test = xcb_get_extension_data(connection_, &xcb_test_id);
  if (damage == nullptr || damage->present == 0 || test == nullptr || test->present == 0) {
    return false;
  }
  // The server picks the number at which an extension's events begin, so handle() has to add the
  // Damage event's own code to this base.
  damageEvent_ = damage->first_event;
  // Damage requests are refused until the version has been asked for.
  std::free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1),
                                           nullptr));

  // Asks for notices about the root's children; without them handle() would not learn of new
  // windows and their frames.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);

  const std::uint8_t first = setup->min_keycode;
  // Both ends count: keycodes 8 to 255 make 248 keys.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, first, static_cast<std::uint8_t>(count)),
      nullptr);
  if (mapping != nullptr) {
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    // The first column holds what a key gives alone, the second what it gives with Shift. Further
    // columns need other modifiers, which type() and keys() do not press for a character.
    const int columns = std::min<int>(mapping->keysyms_per_keycode, 2);
    // A key without Shift wins over one with it.
    for (int column = 0; column < columns; ++column) {
      for (int i = 0; i < count; ++i) {
        // The reply is one flat table with a row for each key. With 7 keysyms to a key, the Shift
        // entry of the third key (i = 2) is at 2 * 7 + 1 = 15.
        const xcb_keysym_t keysym = keysyms[i * mapping->keysyms_per_keycode + column];
        // The first find stays, so a keysym on several keys of a column goes to the lowest
        // keycode. Zero marks an empty place in the table.
        if (keysym != 0 && keys_.count(keysym) == 0) {
          keys_[keysym] = {static_cast<std::uint8_t>(first + i), column == 1};
        }
      }
    }
    std::free(mapping);
  }
  // Once this returns the server has taken the event mask, so windows of programs started
  // afterwards are reported.
  sync(connection_);
  return true;
}

// Handles what has arrived without waiting and tells whether there was anything. The stamp is the
// time of reading, not of sending, so an event left unread for a while gets a later time.
bool XWatch::readPending() {
  bool read = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    handle(event, Clock::now());
    std::free(event);
    read = true;
  }
  return read;
}

// One bounded step of a wait, at most about 50 ms long. It may return with nothing new, so callers
// loop and check their own condition and deadline.
void XWatch::pump(Clock::time_point deadline) {
  // xcb may have queued events while it waited for some reply. The descriptor would not show those
  // as readable, so the queue has to be emptied before poll.
  if (readPending()) return;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
  // The cast rounds down, so one is added: with 0.4 ms left the timeout is 1, not a busy 0. With
  // 200 ms left it is 50, and with the deadline well past it is 0.
  const int timeout = static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 50));
  if (poll(&readable, 1, timeout) > 0) static_cast<void>(readPending());
}

void XWatch::handle(const void* generic, Clock::time_point at) {
  const auto* event = static_cast<const xcb_generic_event_t*>(generic);
  // The top bit marks events that another client sent by request; without it they compare equal to
  // the server's own.
  const std::uint8_t type = event->response_type & 0x7F;
  if (type == XCB_REPARENT_NOTIFY) {
    const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
    // A window put back on the root has no frame to note. Notices that come through a watch on the
    // window itself, as requestSize() sets, are passed over too.
    if (reparent->event != root_ || reparent->parent == root_) return;
    // The window manager takes a new window into its frame before it maps either, and the
    // program draws only once mapped: watching from here on misses nothing. A later program
    // may be given the same window id, so what was seen of an earlier one goes.
    clientOfFrame_[reparent->parent] = reparent->window;
    drawings_[reparent->window].clear();
    configured_[reparent->window].clear();
    // At this level each drawing comes as its own event. The other levels stay silent about an
    // area already damaged until the damage is subtracted, which would hide repaints.
    xcb_damage_create(connection_, xcb_generate_id(connection_), reparent->window,
                      XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // No reply is awaited here, so without a flush the request could stay in the buffer while the
    // program already draws.
    xcb_flush(connection_);
  } else if (type == XCB_MAP_NOTIFY) {
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    const auto frame = clientOfFrame_.find(map->window);
    // It is the frame that the root reports as mapped, while callers want the client inside it. A
    // window without a known frame, such as a popup menu, is not queued.
    if (map->event == root_ && frame != clientOfFrame_.end()) {
      mapped_.push_back({frame->second, at});
    }
  } else if (type == XCB_CONFIGURE_NOTIFY) {
    const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
    // Takes just the notices that come from a watch on the window itself. Those that come through
    // the root name the root as their event window.
    if (configure->event == configure->window) configured_[configure->window].push_back(at);
  } else if (type == XCB_SELECTION_NOTIFY) {
    const auto* selection = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
    if (selection->requestor == requestor_) {
      selectionNotified_ = true;
      selectionProperty_ = selection->property;
    }
  } else if (type == static_cast<std::uint8_t>(damageEvent_ + XCB_DAMAGE_NOTIFY)) {
    const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
    // The area is relative to the window's own corner, as is the one drawnAt() compares it with.
    drawings_[damage->drawable].push_back(
        {at, {damage->area.x, damage->area.y, damage->area.width, damage->area.height}});
  }
}

// Hands out mapped windows oldest first and takes each from the queue, so the next call gives the
// next one. Gives nothing when none has come by the deadline.
std::optional<ManagedWindow> XWatch::nextWindow(Clock::time_point deadline) {
  // What has come is looked at even when the deadline has passed.
  readPending();
  while (mapped_.empty()) {
    if (Clock::now() >= deadline) return std::nullopt;
    pump(deadline);
  }
  const ManagedWindow window = mapped_.front();
  mapped_.pop_front();
  return window;
}

// Gives the earliest recorded drawing that touches `area` and is not older than `after`: with
// drawings at 5 and 12 ms and `after` at 10 ms, the one at 12. Records stay in place, so the same
// drawing can be asked for again, and an unknown window simply has none until the deadline.
std::optional<Clock::time_point> XWatch::drawnAt(std::uint32_t window, const XArea& area,
                                                 Clock::time_point after,
                                                 Clock::time_point deadline) {
  readPending();
  while (true) {
    for (const Drawing& drawing : drawings_[window]) {
      if (drawing.at >= after && meets(drawing.area, area)) return drawing.at;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    pump(deadline);
  }
}

// Returns when nothing has arrived for `quiet`; each arrival starts that wait afresh. The deadline
// is checked between waits, so the return can come up to one `quiet` after it.
void XWatch::settle(std::chrono::milliseconds quiet, Clock::time_point deadline) {
  readPending();
  pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
  while (Clock::now() < deadline && poll(&readable, 1, static_cast<int>(quiet.count())) > 0) {
    readPending();
  }
}

// Serves for all properties of 32-bit items: numbers, window ids and atoms. A window that is gone,
// a property that is not set or one of another format gives an empty list. The limit of 4096 is in
// units of four bytes, so later items are cut off.
std::vector<std::uint32_t> XWatch::cardinals(std::uint32_t window, const char* property) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection_,
                             xcb_get_property(connection_, 0, window, intern(property),
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                             nullptr);
  std::vector<std::uint32_t> items;
  if (reply != nullptr && reply->format == 32) {
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 16 bytes are 4 items.
    items.assign(values, values + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return items;
}

// The counterpart of cardinals() for 8-bit data, up to 4096 * 4 = 16384 bytes. NULs inside are
// kept, which windowsOfClass() relies on.
std::string XWatch::bytes(std::uint32_t window, std::uint32_t property) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
      nullptr);
  std::string value;
  if (reply != nullptr && reply->format == 8) {
    value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                 static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  }
  std::free(reply);
  return value;
}

std::string XWatch::text(std::uint32_t window, const char* property) {
  return bytes(window, intern(property));
}

std::vector<std::string> XWatch::atomNames(std::uint32_t window, const char* property) {
  std::vector<std::string> names;
  for (const std::uint32_t atom : cardinals(window, property)) {
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr);
    // An atom that has no name to give is left out, so the list can be shorter than the property.
    if (reply == nullptr) continue;
    // The name in the reply has no NUL at its end, so its length must go along.
    names.emplace_back(xcb_get_atom_name_name(reply),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
    std::free(reply);
  }
  return names;
}

// The window's area with its frame, in root coordinates. A client of 400 x 300 at 101, 120 with
// extents 1, 1, 20, 5 gives 402 x 325 at 100, 100. A window that is gone gives an empty area.
XArea XWatch::outerArea(std::uint32_t window) {
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
  if (geometry == nullptr) return {};
  const RootPoint origin = onRoot(window, 0, 0);
  // Left, right, top, bottom.
  std::vector<std::uint32_t> frame = cardinals(window, "_NET_FRAME_EXTENTS");
  // A window without the property counts as having no frame, and the four reads below stay in
  // range.
  frame.resize(4, 0);
  const auto left = static_cast<int>(frame[0]);
  const auto right = static_cast<int>(frame[1]);
  const auto top = static_cast<int>(frame[2]);
  const auto bottom = static_cast<int>(frame[3]);
  const XArea outer{origin.x - left, origin.y - top, geometry->width + left + right,
                    geometry->height + top + bottom};
  std::free(geometry);
  return outer;
}

// Has the selection's owner write its text into a property of a window of our own, then reads it
// there. Gives an empty string on refusal or after 3 seconds without an answer.
std::string XWatch::selectionText(const char* selection) {
  // The window is made at first use and kept. Being input-only and unmapped, it does not show on
  // the screen.
  if (requestor_ == 0) {
    requestor_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, requestor_, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  }
  const std::uint32_t property = intern("IDQ_SELECTION");
  // Together with the flag below this clears the last answer, so that old text cannot pass for the
  // new.
  xcb_delete_property(connection_, requestor_, property);
  selectionNotified_ = false;
  xcb_convert_selection(connection_, requestor_, intern(selection), intern("UTF8_STRING"), property,
                        XCB_CURRENT_TIME);
  // pump() reads but does not send, so the request has to go out before the wait.
  xcb_flush(connection_);
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (!selectionNotified_ && Clock::now() < deadline) pump(deadline);
  // A refusal names no property.
  if (!selectionNotified_ || selectionProperty_ != property) return {};
  return bytes(requestor_, property);
}

// A window manager that follows the EWMH sets this property on the root once it is at work;
// XDesktop::start() polls for it.
bool XWatch::windowManagerRuns() { return !cardinals(root_, "_NET_SUPPORTING_WM_CHECK").empty(); }

// Bottom to top as the EWMH lays down, so the last one is uppermost.
std::vector<std::uint32_t> XWatch::stacking() {
  return cardinals(root_, "_NET_CLIENT_LIST_STACKING");
}

// Viewable means that the window and all its ancestors are mapped; a window inside an unmapped
// frame does not count.
bool XWatch::viewable(std::uint32_t window) {
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      connection_, xcb_get_window_attributes(connection_, window), nullptr);
  const bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  return shown;
}

std::vector<std::uint32_t> XWatch::clients() { return cardinals(root_, "_NET_CLIENT_LIST"); }

// Goes by the process id that the program itself puts on its windows, so a window without one is
// passed over, as is one that is not shown.
std::vector<std::uint32_t> XWatch::windowsOf(pid_t pid) {
  std::vector<std::uint32_t> found;
  for (const std::uint32_t window : clients()) {
    const std::vector<std::uint32_t> owner = cardinals(window, "_NET_WM_PID");
    if (owner.size() == 1 && owner[0] == static_cast<std::uint32_t>(pid) && viewable(window)) {
      found.push_back(window);
    }
  }
  return found;
}

std::vector<std::uint32_t> XWatch::windowsOfClass(const std::string& windowClass) {
  std::vector<std::uint32_t> found;
  for (const std::uint32_t window : clients()) {
    // The instance name, then the class name, each ending in a NUL.
    const std::string names = bytes(window, XCB_ATOM_WM_CLASS);
    const std::size_t instanceEnd = names.find('\0');
    if (instanceEnd == std::string::npos) continue;
    // For "app\0App\0" the NULs are at 3 and 7, so 7 - 3 - 1 = 3 characters from 4 on give "App".
    // If the second NUL is missing the count becomes huge, and substr takes the rest.
    const std::string name =
        names.substr(instanceEnd + 1, names.find('\0', instanceEnd + 1) - instanceEnd - 1);
    if (name == windowClass && viewable(window)) found.push_back(window);
  }
  return found;
}

// `destination` is where the event goes and `window` is what it is about; they differ for requests
// to the window manager, which go to the root.
void XWatch::sendMessage(std::uint32_t destination, std::uint32_t mask, std::uint32_t window,
                         const char* type, std::uint32_t first) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = intern(type);
  message.data.data32[0] = first;
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection_, 0, destination, mask, reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
}

// Returns without waiting for the window manager; activate() also waits for the focus.
void XWatch::requestActivation(std::uint32_t window) {
  // As from a pager (2), which the window manager always follows.
  sendMessage(root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
              window, "_NET_ACTIVE_WINDOW", 2);
}

// Asks both the window manager and the server, as the one may name a window active before the
// other has moved the focus there.
bool XWatch::hasFocus(std::uint32_t window) {
  const std::vector<std::uint32_t> active = cardinals(root_, "_NET_ACTIVE_WINDOW");
  if (active.size() != 1 || active[0] != window) return false;
  xcb_get_input_focus_reply_t* focus =
      xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
  if (focus == nullptr) return false;
  std::uint32_t at = focus->focus;
  std::free(focus);
  // The focus may be on a window inside it; None and PointerRoot are below any window.
  while (at != window && at != root_ && at > XCB_INPUT_FOCUS_POINTER_ROOT) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, at), nullptr);
    if (tree == nullptr) return false;
    at = tree->parent;
    std::free(tree);
  }
  return at == window;
}

// Asks once, then looks every 10 ms for up to 5 seconds.
bool XWatch::activate(std::uint32_t window) {
  requestActivation(window);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (true) {
    if (hasFocus(window)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Sends the wish and returns once the server has it; configuredAt() waits for the outcome.
void XWatch::requestSize(std::uint32_t window, int width, int height) {
  // The window manager's answer comes as a configure notice, which only a watch of the window
  // itself sees; this connection's own interest in it changes nothing for others.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
  const std::uint32_t size[] = {static_cast<std::uint32_t>(width),
                                static_cast<std::uint32_t>(height)};
  // The window manager receives this as a request and may settle on another size.
  xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       size);
  sync(connection_);
}

// Records exist for windows that requestSize() has begun to watch; for others this waits until the
// deadline and gives nothing.
std::optional<Clock::time_point> XWatch::configuredAt(std::uint32_t window, Clock::time_point after,
                                                      Clock::time_point deadline) {
  readPending();
  while (true) {
    for (const Clock::time_point at : configured_[window]) {
      if (at >= after) return at;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    pump(deadline);
  }
}

// Turns a point of the window into one on the root, which XTest and new top-level windows need.
// Gives 0, 0 when the window is gone.
XWatch::RootPoint XWatch::onRoot(std::uint32_t window, int x, int y) {
  xcb_translate_coordinates_reply_t* point = xcb_translate_coordinates_reply(
      connection_,
      xcb_translate_coordinates(connection_, window, root_, static_cast<std::int16_t>(x),
                                static_cast<std::int16_t>(y)),
      nullptr);
  const RootPoint onRoot{point != nullptr ? point->dst_x : std::int16_t{0},
                         point != nullptr ? point->dst_y : std::int16_t{0}};
  std::free(point);
  return onRoot;
}

void XWatch::pointTo(std::uint32_t window, int x, int y) {
  const auto [rootX, rootY] = onRoot(window, x, y);
  // The 0 after the event type makes the position absolute; 1 would make it a step from where the
  // pointer is.
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, rootX, rootY, 0);
  sync(connection_);
}

// Presses wherever the pointer is at the time, so pointTo() comes first. With releaseButton() kept
// apart, a caller can drag in between.
void XWatch::pressButton() {
  xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  sync(connection_);
}

void XWatch::releaseButton() {
  xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  sync(connection_);
}

Clock::time_point XWatch::click(std::uint32_t window, int x, int y) {
  pointTo(window, x, y);
  pressButton();
  xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  // Taken before the release is flushed, so that what the program draws in answer is stamped no
  // earlier and drawnAt() finds it from this time on. releaseButton() would wait for the server
  // first.
  const Clock::time_point released = Clock::now();
  xcb_flush(connection_);
  return released;
}

// False also when the server gives no answer, so a true means that the buttons were seen up.
bool XWatch::buttonsUp() {
  xcb_query_pointer_reply_t* pointer =
      xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
  if (pointer == nullptr) return false;
  constexpr std::uint16_t kButtons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 |
                                     XCB_KEY_BUT_MASK_BUTTON_3 | XCB_KEY_BUT_MASK_BUTTON_4 |
                                     XCB_KEY_BUT_MASK_BUTTON_5;
  const bool up = (pointer->mask & kButtons) == 0;
  std::free(pointer);
  return up;
}

XWatch::Key XWatch::keyOf(std::uint32_t keysym) const {
  const auto found = keys_.find(keysym);
  return found == keys_.end() ? Key{} : found->second;
}

std::uint8_t XWatch::keycodeOf(std::uint32_t keysym) const { return keyOf(keysym).keycode; }

void XWatch::sendKey(std::uint8_t keycode, bool press) {
  // Zero is not a keycode in X, where they begin at 8, so a key the layout lacks sends nothing.
  if (keycode == 0) return;
  xcb_test_fake_input(connection_,
                      static_cast<std::uint8_t>(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE), keycode,
                      XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// Presses and releases one key with the modifiers held around it. Without modifiers there is no
// order to keep, so the pauses are skipped and plain typing stays quick.
void XWatch::chord(const std::vector<std::uint8_t>& modifiers, std::uint8_t keycode) {
  if (modifiers.empty()) {
    sendKey(keycode, true);
    sendKey(keycode, false);
    sync(connection_);
    return;
  }
  // The modifiers must be down, as the program sees them, before the key comes.
  for (const std::uint8_t modifier : modifiers) sendKey(modifier, true);
  sync(connection_);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  sendKey(keycode, true);
  sendKey(keycode, false);
  sync(connection_);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Last down, first up: ctrl and shift pressed in that order are released as shift, then ctrl.
  for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
    sendKey(*modifier, false);
  }
  sync(connection_);
}

void XWatch::type(const std::string& text) {
  for (const char character : text) {
    // Printable ASCII characters are their own keysyms.
    const Key key = keyOf(static_cast<unsigned char>(character));
    if (key.shifted) {
      chord({keycodeOf(kShiftKeysym)}, key.keycode);
    } else {
      chord({}, key.keycode);
    }
  }
}

// Takes chords parted by spaces, such as "ctrl+shift+t Return", and plays them one after another.
// Extra spaces are skipped.
void XWatch::keys(const std::string& chords) {
  std::size_t start = 0;
  while (start < chords.size()) {
    std::size_t end = chords.find(' ', start);
    if (end == std::string::npos) end = chords.size();
    const std::string pressed = chords.substr(start, end - start);
    start = end + 1;
    if (pressed.empty()) continue;
    std::vector<std::uint8_t> modifiers;
    std::size_t nameStart = 0;
    // A plus at the very end is the key itself, not a joint. In "ctrl++" the one at 4 ends the
    // modifier, while the one at 5 fails 5 + 1 < 6 and stays as the name.
    for (std::size_t plus = pressed.find('+');
         plus != std::string::npos && plus + 1 < pressed.size();
         plus = pressed.find('+', nameStart)) {
      const std::string modifier = pressed.substr(nameStart, plus - nameStart);
      const std::uint32_t keysym = modifier == "ctrl"    ? kControlKeysym
                                   : modifier == "alt"   ? kAltKeysym
                                   : modifier == "shift" ? kShiftKeysym
                                                         : 0;
      modifiers.push_back(keycodeOf(keysym));
      nameStart = plus + 1;
    }
    const Key key = keyOf(keysymNamed(pressed.substr(nameStart)));
    // A capital or a sign from the Shift column needs Shift without its being named: "ctrl+A"
    // holds ctrl and shift.
    if (key.shifted) modifiers.push_back(keycodeOf(kShiftKeysym));
    chord(modifiers, key.keycode);
  }
}

void XWatch::selectAll() { keys("ctrl+a"); }

// The 0 in the request has the server make the atom if there is none yet. Each call is a round
// trip, and a failed one gives XCB_ATOM_NONE.
std::uint32_t XWatch::intern(const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr);
  const std::uint32_t atom = reply != nullptr ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// Asks the program to close the window itself, as a close button does, so it may still object.
// With an empty mask the event goes to the client that created the window.
void XWatch::requestClose(std::uint32_t window) {
  sendMessage(window, XCB_EVENT_MASK_NO_EVENT, window, "WM_PROTOCOLS", intern("WM_DELETE_WINDOW"));
}

// Covers the area for a moment and uncovers it, so the program has to paint there again. The time
// returned is meant as the `after` of drawnAt().
Clock::time_point XWatch::expose(std::uint32_t window, const XArea& area) {
  const auto [rootX, rootY] = onRoot(window, area.x, area.y);
  const xcb_window_t cover = xcb_generate_id(connection_);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  // Above every managed window without the window manager's say.
  const std::uint32_t values[] = {screen->black_pixel, 1};
  // The values must stand in the order of their mask bits: the background pixel, then the
  // override-redirect flag.
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, cover, root_, rootX, rootY,
                    static_cast<std::uint16_t>(area.width), static_cast<std::uint16_t>(area.height),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(connection_, cover);
  // The cover has to be up at the server before it is destroyed.
  sync(connection_);
  xcb_destroy_window(connection_, cover);
  // Taken before the flush, as in click(), so the repaint cannot be stamped earlier.
  const Clock::time_point uncovered = Clock::now();
  xcb_flush(connection_);
  return uncovered;
}

}  // namespace idq::kit
