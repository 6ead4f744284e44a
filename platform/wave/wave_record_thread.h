// The writer thread of threaded recordings: samples from a real-time device
// thread go through a preallocated lock-free ring to a thread that writes
// them. A build without threads never starts it.
#pragma once
#include <cstddef>
#include <cstdint>

void StartRecordWriter(void (*write)(const int16_t* samples, size_t count));
// On the device thread: never blocks or allocates; what does not fit is counted as lost.
void PushRecordSamples(const int16_t* samples, size_t count);
// Joins the thread, writes what is left and reports lost samples.
void StopRecordWriter();
