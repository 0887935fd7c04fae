// The control pipe of the stand-in, for tests that run the program in a process of its own:
// "\\.\pipe\QuarvelSim-<process id>", message mode, one client at a time, local clients only.
// Each request message is a script of the control language; the answer comes back as one message.
#pragma once

// Starts the pipe's thread; called once, at the library's first call.
void StartControlChannel();
