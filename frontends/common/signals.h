// SIGTERM and SIGINT end the run as Exit does: the script counts as ended
// from then on, and a blocked read of the script returns.
#pragma once

void EndOnTerminationSignals();
bool TerminationRequested();
// For a loop that sleeps in a wait of its own: wake (called from a thread)
// ends that wait when such a signal arrives.
void WakeOnTerminationSignals(void (*wake)());
