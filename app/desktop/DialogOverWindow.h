#pragma once

class QDialog;
class QWidget;

namespace idq {

// Runs the dialog over `window` as QDialog::exec() does, the window taking no input meanwhile,
// and gives its result. When another application is active (the window is not), the dialog
// opens without taking the keyboard from it: it asks for the user's attention instead (on X11
// the window manager's demands-attention state) and takes the keyboard once the user turns to
// it or to the window.
int execOverWindow(QDialog& dialog, QWidget& window);

}  // namespace idq
