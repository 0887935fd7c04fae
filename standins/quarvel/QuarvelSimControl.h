// Test controls of the stand-in tracker library. The library simulates a whole tracker: it starts
// its server program, delivers a believable gaze stream on a thread of its own, runs calibrations
// point by point and keeps them by name. Tests steer it in one of two ways:
//
// - in the same process, through the extra exports below (bound with GetProcAddress, like the
//   library's own functions; they are not part of the maker's interface and are named qvsim_);
// - in another process (the whole program under test), through the control pipe
//   "\\.\pipe\QuarvelSim-<process id>" that the library opens at its first call, and through the
//   environment variable QVSIM_SCRIPT, a script run before that first call is answered.
//
// Both carry the same small command language: commands separated by ";" or line breaks, each a
// name and its arguments separated by blanks. The answer is "ok" and, for questions, the text
// asked for, or "error <reason>" for the first command that was refused (the rest are not run).
//
//   reset                      power-on state: no server, no connection, no callbacks, no scripts,
//                              no calibrations, an empty journal, the generator on at 60 Hz
//   start-codes 251,1          the next answers of qv_Start, in order (afterwards: success)
//   save-codes 0  load-codes 1,104
//                              the next answers of qv_SaveCalibration / qv_LoadCalibration; a code
//                              other than 1 fails the call without acting
//   accept-codes 2,2,2         the same for qv_AcceptCalibrationPoint (a point the device refuses)
//   announce-delay <ms>        the time the tracker takes to announce each calibration point (a
//                              busy device); 0 at power-on
//   calibrations-file <path>   keep the named calibrations in this file (loaded now, written on
//                              every save); "calibrations-file none" keeps them in memory only
//   generator on|off           the built-in gaze stream; off leaves only pushed samples
//   rate <hz>                  samples per second of the generator (1 to 1000)
//   seed <n>                   the generator's random seed
//   points <x>,<y> ...         the places the generated gaze visits, in screen pixels
//   blink-interval <ms>        time between generated blinks (0: no blinks)
//   serial <text>              the serial number (letters, digits, "-", "_", "."; 1 to 67)
//   presence <camera> [<sola>] the device the program's hardware check finds, per family
//                              (0 none, 1 booting, 2 installing, 3 failed, 4 slow port, 5 ready,
//                              6 disabled); "presence" alone answers "ok camera=5 sola=0"; at
//                              power-on a ready camera-family device
//   server-file <name>         the server program file (in the library's folder) that qv_Start runs
//                              from now on; reset goes back to QuarvelNG-Server.exe
//   stop-server                ends the server process the library started
//   status                     "ok connected=1 server-pid=... server-window-closed=0 ..." (with
//                              calibration-method, the method of the calibration in use, and
//                              presence-queries, how often "presence" alone was asked)
//   journal                    "ok" and one line per recorded call, oldest first
//   clear-journal
//   calibrations               "ok" and the names of the stored calibrations
//
// The journal keeps the latest 4096 calls, each as "<sequence> <thread id> <function>(<arguments>)".
#pragma once

#include <cstdint>

#include "tracking/QuarvelApi.h"

// Answers of the stand-in beyond the maker's named codes.
inline constexpr std::int32_t kQvSimNotConnected = 101;  // the call needs a connection to the server

inline constexpr wchar_t kQvSimPipePrefix[] = L"\\\\.\\pipe\\QuarvelSim-";
inline constexpr char kQvSimScriptVariable[] = "QVSIM_SCRIPT";
// The stand-in server program, started from the library's own folder.
inline constexpr wchar_t kQvSimServerFileName[] = L"QuarvelNG-Server.exe";
// The window class of the server's one window.
inline constexpr wchar_t kQvSimServerWindowClass[] = L"QuarvelNGServerWindow";
// Named event the server sets when its window was asked to close ("%lu": the server's process id).
inline constexpr wchar_t kQvSimServerClosedEventFormat[] = L"Local\\QuarvelNG-Server.WindowClosed.%lu";
// Longest command text and longest answer, in bytes.
inline constexpr std::uint32_t kQvSimMaxCommandBytes = 16 * 1024;
inline constexpr std::uint32_t kQvSimMaxPipeAnswerBytes = 64 * 1024;

extern "C" {
// Runs a script; writes the answer, cut to answerSize bytes and always terminated, and returns the
// length of the whole answer (a larger buffer would have taken it). answer may be null.
std::int32_t qvsim_Command(const char* script, char* answer, std::int32_t answerSize);
// Queues a sample for delivery, in order, on the library's thread while connected and a sample
// callback is registered. status, when given, becomes the record that qv_GetTrackingStatus answers
// from the moment this sample is delivered. kQvOk, or kQvFailed for a null sample.
std::int32_t qvsim_PushSample(const QvSample* sample, const QvTrackingStatus* status);
// Waits until every pushed sample has been delivered and no callback is running; kQvOk, or
// kQvFailed when that took longer than timeoutMs.
std::int32_t qvsim_WaitDelivered(std::uint32_t timeoutMs);
}

using QvSimCommandFunction = decltype(&qvsim_Command);
using QvSimPushSampleFunction = decltype(&qvsim_PushSample);
using QvSimWaitDeliveredFunction = decltype(&qvsim_WaitDelivered);
