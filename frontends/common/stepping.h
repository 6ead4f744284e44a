// How a front end's idle hook runs the script: on the virtual clock, which
// moves only in the script's waits, or on the real clock, where a wait or a
// line not yet read lets the front end sleep in its own event wait.
#pragma once

// The whole idle hook of a front end on the virtual clock: the next piece of
// the script; once it is done the main window is closed, and a program that
// still runs after that fails.
void StepScriptVirtual();

// On the real clock, first in the idle hook: SIGTERM and SIGINT close the main
// window as Exit does, and the script's next piece runs when it is due. True
// when something was done (the hook returns); false when the front end
// should sleep in its event wait for at most IdleWaitMs().
bool StepScriptReal();
// Milliseconds until the next timer or the end of the script's wait; -1 when
// nothing is due.
int IdleWaitMs();
