// The process: its identity, its environment and its end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/status.h"

namespace os {

uint32_t Process_Id();
uint32_t Parent_Process_Id();
bool Is_Process_Alive(uint32_t pid);

// *value points into the environment itself; kNoSuchVariable leaves it alone.
Status Scan_Environment(const char* name, char** value);

// Every "NAME=value" with its NUL, and one more NUL behind the last.
std::string Environment_Block();

// Never lowers the limit.
Status Raise_File_Limit(unsigned handles);

// The routine runs once, at a normal exit, a quick_exit or in End_Process. The one added last runs first. A forked
// child runs those that its parent had added, as at any exit.
using ExitRoutine = void (*)(uint32_t reason);
Status Add_Exit_Routine(ExitRoutine routine);

// Runs the exit routines, flushes the standard library's streams and ends the process, whatever its other threads are
// doing. Output that nobody takes is given up after a moment. The process ends once: when a normal exit, a quick_exit
// or another End_Process has begun, that one ends it, with its own code, and this only waits (with the same patience).
[[noreturn]] void End_Process(int code);

// The handler runs on a thread of its own and not in the signal's context, so it may lock, allocate and print. It acts
// for the process that caught the signal: in a child that this process forks, the signal has its usual action.
bool Catch_Signal(int signal, void (*handler)(int));
void Ignore_Signal(int signal);
bool Has_Usual_Action(int signal);  // neither ignored nor handled, but maybe guarded for an undo, which acts the same

// A write to a pipe that nobody reads then fails with kBrokenPipe instead of ending the process. The programs that the
// process starts have the usual behaviour.
void Survive_Broken_Pipes();

// Before SIGQUIT, a crash or another signal ends the process at once, `last_words` runs, in the signal's context: it
// may only do what a signal handler may. Then the signal ends the process as it would have. However many such signals
// come together, on whatever threads, none ends the process before the words have run to their end; a signal that the
// words bring about themselves ends it at once. SIGINT, SIGTERM, SIGHUP and SIGPIPE, and the signals that the process
// ignores or handles already, are left so.
void Before_Sudden_End(void (*last_words)());

// Makes a change that must not outlive the process, such as a terminal's raw mode, and sets `undo` to put it back,
// unless the end of the process has begun. An end that begins meanwhile, on whatever thread, waits for the change and
// then undoes it. The undo runs once, first, on every road of the end: a normal exit, a quick_exit, End_Process, and
// every signal whose usual action ends the process, which from the first change on undoes before it takes that action.
// The undo may run in a signal's context, so it may only do what a signal handler may. One change at a time; a forked
// child inherits none. Once the end has begun it changes nothing: on the thread that ends the process it answers
// false, and on any other it waits for that end.
bool Change_Until_End(void (*undo)(), const std::function<void()>& change);

// Runs the undo and takes it back; once the end has begun, that end undoes, and this waits as Change_Until_End does.
void Undo_Now();

}  // namespace os
