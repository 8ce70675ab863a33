#pragma once

namespace idq {

using FatalHandler = void (*)(const char* message);

// Prints "idcard-query: fatal error: <message>" to standard error, calls the installed
// handler (a window may show the message), and ends the program.
[[noreturn]] void fatalError(const char* message);

// Makes running out of memory a fatal error rather than an exception that no caller expects:
// every operation of the text layer promises a value. Programs call it first thing.
void installOutOfMemoryHandler();

// A handler that runs after the message has been printed and before the program ends;
// nullptr removes it. Gives the previous one.
FatalHandler setFatalHandler(FatalHandler handler);

}  // namespace idq
