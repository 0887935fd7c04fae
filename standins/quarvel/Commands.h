// The control language of the stand-in (described in QuarvelSimControl.h), shared by the test
// exports, the control pipe and the initial script.
#pragma once

#include <string>
#include <string_view>

// Checks the whole text first (length, printable ASCII and line breaks only), then runs its
// commands in order until one is refused. Returns "ok", "ok <answer>" or "error <reason>".
std::string RunScript(std::string_view script);
