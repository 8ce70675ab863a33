#pragma once

namespace idq {

// Made just before the QApplication and finished just after it: while the application is made,
// Qt's one fatal message is that no platform could open a display. Instead of Qt's abort, the
// program then says in one line, in the user's language, that no display could be opened, and
// ends with status 1. Qt's other messages meanwhile are held back; they are dropped with the
// failure and passed on when the application was made.
class DisplayOpening {
 public:
  DisplayOpening();
  ~DisplayOpening() { finish(); }
  DisplayOpening(const DisplayOpening&) = delete;
  DisplayOpening& operator=(const DisplayOpening&) = delete;

  // Qt's messages go where they went before; the held ones are passed on. Once only.
  void finish();

 private:
  bool finished_ = false;
};

}  // namespace idq
