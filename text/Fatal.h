#pragma once

namespace idq {

using FatalHandler = void (*)(const char* message);

// The text layer's fatal messages, as it hands them to the handler.
inline constexpr char kOutOfMemory[] = "out of memory";
inline constexpr char kTextArrayIndexOutOfRange[] = "text array index out of range";

// Calls the installed handler, which tells the user (in their language, a window may show
// it), or without one prints "<program>: fatal error: <message>" to standard error; then ends
// the program with the status installOutOfMemoryHandler was given.
[[noreturn]] void fatalError(const char* message);

// Makes running out of memory a fatal error rather than an exception that no caller expects:
// every operation of the text layer promises a value. Programs call it first thing, with their
// name and the status a fatal error ends them with.
void installOutOfMemoryHandler(const char* program, int exitStatus);

// The handler that tells the user of a fatal error before the program ends; nullptr removes
// it. Gives the previous one.
FatalHandler setFatalHandler(FatalHandler handler);

}  // namespace idq
