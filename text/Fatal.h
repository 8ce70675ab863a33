#pragma once

namespace idq {

using FatalHandler = void (*)(const char* message);

// The text layer's fatal messages, as it hands them to the handler.
inline constexpr char kOutOfMemory[] = "out of memory";
inline constexpr char kTextArrayIndexOutOfRange[] = "text array index out of range";

// Calls the installed handler, which tells the user (in their language, a window may show
// it), or without one prints "idcard-query: fatal error: <message>" to standard error; then
// ends the program with status 3.
[[noreturn]] void fatalError(const char* message);

// Makes running out of memory a fatal error rather than an exception that no caller expects:
// every operation of the text layer promises a value. Programs call it first thing.
void installOutOfMemoryHandler();

// The handler that tells the user of a fatal error before the program ends; nullptr removes
// it. Gives the previous one.
FatalHandler setFatalHandler(FatalHandler handler);

}  // namespace idq
