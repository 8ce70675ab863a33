#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace idq::kit {

using Clock = std::chrono::steady_clock;

// A rectangle in a window's own coordinates.
struct XArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A top-level window as the window manager put it on the screen.
struct ManagedWindow {
  std::uint32_t id = 0;
  // When its frame was mapped, that is when it became viewable.
  Clock::time_point mapped;
};

// One connection to the X display that watches, without polling, the top-level windows the
// window manager takes on and what is drawn into each (XDamage, each rectangle as drawn), and
// that gives input as a user would (XTest): the one way tests and benchmarks drive X input.
// Times are this process's, taken as each event is read.
class XWatch {
 public:
  XWatch() = default;
  ~XWatch();
  XWatch(const XWatch&) = delete;
  XWatch& operator=(const XWatch&) = delete;

  // Connects to DISPLAY; false when that fails or the server lacks Damage or XTest. Windows are
  // seen from here on.
  bool open();

  // The waits below look at what has arrived first, so a deadline of now asks without waiting.

  // The next top-level window mapped since open() that was not given before; none by the
  // deadline.
  std::optional<ManagedWindow> nextWindow(Clock::time_point deadline);
  // The time of the first drawing into the window that meets the area, at `after` or later;
  // none by the deadline.
  std::optional<Clock::time_point> drawnAt(std::uint32_t window, const XArea& area,
                                           Clock::time_point after, Clock::time_point deadline);
  // Reads what has arrived and waits until no more arrives for `quiet`, at most until the
  // deadline.
  void settle(std::chrono::milliseconds quiet, Clock::time_point deadline);

  // True once a window manager has said so on the root window (_NET_SUPPORTING_WM_CHECK).
  bool windowManagerRuns();
  // The viewable top-level windows the window manager lists whose _NET_WM_PID is `pid`, or
  // whose WM_CLASS class is `windowClass`, oldest first.
  std::vector<std::uint32_t> windowsOf(pid_t pid);
  std::vector<std::uint32_t> windowsOfClass(const std::string& windowClass);
  // The window manager's list of the windows it manages, bottom to top.
  std::vector<std::uint32_t> stacking();
  // The window on the screen with the frame the window manager gives it (_NET_FRAME_EXTENTS),
  // in screen coordinates; all 0 when it cannot be read.
  XArea outerArea(std::uint32_t window);
  // A property's 32-bit items (cardinals, windows, atoms), empty when it is not set.
  std::vector<std::uint32_t> cardinals(std::uint32_t window, const char* property);
  // An 8-bit property's bytes, such as a name in UTF-8, empty when it is not set.
  std::string text(std::uint32_t window, const char* property);
  // The names of the atoms an atom property lists (_NET_WM_STATE, _NET_WM_ALLOWED_ACTIONS).
  std::vector<std::string> atomNames(std::uint32_t window, const char* property);
  // What the owner of a selection ("PRIMARY", "CLIPBOARD") gives as UTF-8 text; empty when it
  // has no owner, the owner refuses, or no answer comes within 3 s.
  std::string selectionText(const char* selection);

  // Asks the window manager to activate the window, as a pager does.
  void requestActivation(std::uint32_t window);
  // True when the window manager has made the window the active one and the keyboard focus is
  // in it: keys given from now on go to it.
  bool hasFocus(std::uint32_t window);
  // requestActivation, then waits at most 5 s for hasFocus; false when it is not by then.
  bool activate(std::uint32_t window);
  // Asks for the window to take this size, as the program itself could.
  void requestSize(std::uint32_t window, int width, int height);
  // The time of the first configure notice about the window at `after` or later, the answer
  // of a window manager to requestSize (a synthetic one when it keeps the size); none by the
  // deadline.
  std::optional<Clock::time_point> configuredAt(std::uint32_t window, Clock::time_point after,
                                                Clock::time_point deadline);

  // Moves the pointer to the window's point.
  void pointTo(std::uint32_t window, int x, int y);
  // Presses or releases the first button where the pointer is.
  void pressButton();
  void releaseButton();
  // Moves the pointer to the window's point and clicks the first button; the time of the
  // release.
  Clock::time_point click(std::uint32_t window, int x, int y);
  // True when the server has let every button go. A window manager that grabs clicks to focus
  // with (openbox) holds the pointer until it has seen the press and replays it to the
  // program; until then the release waits, and keys given meanwhile would reach the program
  // before the click.
  bool buttonsUp();
  // Types printable ASCII, one key after the other, with Shift where a character needs it.
  void type(const std::string& text);
  // Key chords one after the other, separated by spaces, each a key name with modifiers before
  // it: "Escape", "alt+F4", "ctrl+a BackSpace". Names are Return, Escape, Tab, BackSpace, F1 to
  // F12 and the printable ASCII characters; modifiers are ctrl, alt and shift.
  void keys(const std::string& chords);
  // Ctrl+A.
  void selectAll();
  // What a window manager sends for its close button: WM_DELETE_WINDOW.
  void requestClose(std::uint32_t window);
  // Covers the area with a window of ours and takes it away again, which exposes the area;
  // the time it was taken away.
  Clock::time_point expose(std::uint32_t window, const XArea& area);

 private:
  struct Drawing {
    Clock::time_point at;
    XArea area;
  };

  void pump(Clock::time_point deadline);
  bool readPending();
  // An X event as read from the connection.
  void handle(const void* event, Clock::time_point at);
  struct RootPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
  };
  // A key and whether Shift must be down for it.
  struct Key {
    std::uint8_t keycode = 0;
    bool shifted = false;
  };

  // The window's point on the root window, or 0, 0.
  RootPoint onRoot(std::uint32_t window, int x, int y);
  void sendKey(std::uint8_t keycode, bool press);
  // Holds the modifiers down around one key, as the program must see them before the key.
  void chord(const std::vector<std::uint8_t>& modifiers, std::uint8_t keycode);
  [[nodiscard]] std::uint8_t keycodeOf(std::uint32_t keysym) const;
  [[nodiscard]] Key keyOf(std::uint32_t keysym) const;
  std::uint32_t intern(const char* name);
  // A client message of `type` about `window`, its first item `first` and then the time, sent
  // to `destination` for the clients that select `mask` there.
  void sendMessage(std::uint32_t destination, std::uint32_t mask, std::uint32_t window,
                   const char* type, std::uint32_t first);
  // A property's bytes for an 8-bit one; empty when it is not set.
  std::string bytes(std::uint32_t window, std::uint32_t property);
  bool viewable(std::uint32_t window);
  [[nodiscard]] std::vector<std::uint32_t> clients();

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;
  std::uint8_t damageEvent_ = 0;
  std::map<std::uint32_t, std::uint32_t> clientOfFrame_;
  std::deque<ManagedWindow> mapped_;
  std::map<std::uint32_t, std::vector<Drawing>> drawings_;
  std::map<std::uint32_t, std::vector<Clock::time_point>> configured_;
  // The window selections are converted to, made when first needed, and what came back.
  std::uint32_t requestor_ = 0;
  bool selectionNotified_ = false;
  std::uint32_t selectionProperty_ = 0;
  std::map<std::uint32_t, Key> keys_;
};

}  // namespace idq::kit
