// The script's lines, cut from its file or standard input: read on the GUI
// thread, or on a thread of its own for a front end on the real clock, so
// that a script that comes slowly (a pipe, a terminal) never holds up the
// message loop.
#pragma once
#include <cstddef>
#include <string>

// A line without an end (--script /dev/zero) must not grow without bound.
constexpr size_t kMaxLineBytes = 4096;

enum class Cut { Line, NeedMore, End, TooLong, Failed };

// Opens FILE, or standard input for "-", closing the one before. False with
// a message naming the file.
bool OpenScriptSource(const std::string& path, std::string* error);
// From now on the lines are read on a thread of its own, which calls wake
// (from that thread) whenever lines or the end arrive.
void ReadScriptSourceInBackground(void (*wake)());
// The next line: Line, NeedMore (the reader thread has none yet), or how the
// script ended (Failed with the read's errno in *error).
Cut NextScriptLine(std::string* line, int* error);
// Stops the reader thread and closes the file. Safe to call twice.
void CloseScriptSource();
