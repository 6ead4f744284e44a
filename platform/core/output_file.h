// Output files (state, screenshots, recordings) that appear whole or not at
// all, and never through a link planted by someone else or over something
// that is not a regular file.
//
//   regular file or a new name  written to a unique temporary beside it
//                               (NAME.XXXXXX.part, created O_EXCL, the
//                               target's permissions and owner kept), then
//                               renamed onto it; a failure removes the
//                               temporary and leaves the name as it was
//   character device, FIFO      written straight through, opened
//                               non-blocking (a FIFO nobody reads is
//                               refused); write errors are reported
//   symbolic link               followed to its target, which is then
//                               written as above; a link in a shared sticky
//                               folder (/tmp) is followed only when its owner
//                               is the user or the folder's owner, as the
//                               kernel's own protection does
//   anything else               refused (folders, sockets, block devices)
//
// Nothing is ever unlinked or renamed over but the program's own
// temporaries and regular files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct OutputFile {
  int fd = -1;
  std::string target;  // the name the file ends up under (a followed link's target)
  std::string temp;    // the temporary beside target; empty when written straight through
  bool direct() const { return temp.empty(); }
};

// How long a write waits for a reader that takes nothing (a stalled FIFO).
constexpr int kOutputStallMs = 5000;

// Opens path for writing; false with the reason (no file name in it).
bool OpenOutputFile(const std::string& path, OutputFile* file, std::string* reason);
// Regular files: flushed to the disk and renamed onto the target, so even a
// power cut leaves the old file or the new one. False with the reason; the
// temporary is removed then.
bool CommitOutputFile(OutputFile* file, std::string* reason);
// Closes and removes the temporary; a device or FIFO is only closed.
void DiscardOutputFile(OutputFile* file);
// A regular file written in large amounts (the recording): the disk is
// started on its first end bytes by a thread of its own, so the writes never
// wait for it and the flush at commit waits for little more than the last
// of them. One file at a time; a no-op elsewhere and where the system has
// no such call.
void FlushOutputAhead(const OutputFile& file, uint64_t end);

// Writes every byte, through EINTR and short writes; on a non-blocking
// descriptor it waits for room, failing after kOutputStallMs without progress.
// A signal that asks the program to end stops a write that waits.
bool WriteAllBytes(int fd, const void* data, size_t size, std::string* reason);
// Whether such a signal came (the front end's SIGTERM and SIGINT).
void SetOutputEndQuery(bool (*endRequested)());

// --- Standard output and FIFOs off the GUI thread --------------------------
// The window front end must not stop when nobody reads what it writes: from
// WriteOutputsInBackground on, writes to standard output and straight-through
// outputs go to a writer thread through a queue. wake is called (from that
// thread) when the queue has room again or a write failed.
void WriteOutputsInBackground(void (*wake)());
// Writes bytes to standard output: at once (blocking) or queued.
bool WriteStandardOutput(const std::string& bytes, std::string* error);
// More than kOutputQueueBytes wait: the caller should wait before writing more.
constexpr size_t kOutputQueueBytes = size_t(1) << 20;
bool OutputsBackedUp();
// A queued write that failed since the last call: its message.
bool TakeOutputError(std::string* message);
// At exit: waits at most timeoutMs for the queue to empty. False with a
// message when bytes were left unwritten or a write failed.
bool FinishOutputs(int timeoutMs, std::string* message);

// Bytes a user gave (file names, script text) as a message shows them, on
// standard error or in a message box, escaped there and only there: printable
// characters in well-formed UTF-8 stay, `\` becomes `\\`, every other byte
// (controls, bytes of no well-formed character) \xNN, so a name can neither
// cut a message in two nor reach the terminal as a control sequence, and the
// message is always valid UTF-8.
std::string EscapedForMessage(const std::string& text);
