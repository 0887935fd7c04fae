// Suspend, resume and quit: the state changes other threads ask of the running program. Only the
// program defines them, since they reach every window; lower layers that need them (the
// remote-control pipe) are handed an actions object by the program instead.
#pragma once

void SuspendApplication();
void SuspendApplicationAtStart();
void ResumeApplication();
void QuitApplication();
