// The single-instance lock: what the named mutex and FindWindow with
// SetForegroundWindow gave the design. The lock is a file in $XDG_RUNTIME_DIR
// named after the game (held with flock for the whole run, so a crashed run
// never leaves it taken); beside it the first instance listens on a datagram
// socket, through which a second instance asks it to restore and raise its
// window before it exits.
#pragma once

// Results of acquire_instance_lock.
enum {
    INSTANCE_SECOND = 0, // another process holds the lock: a raise request was sent to it
    INSTANCE_FIRST = 1,  // this process holds the lock now (or no lock could be made at all)
};

// Takes the lock named name (Big5; used as the file name). When it is held by
// another process, asks that one to raise its window.
int acquire_instance_lock(const char *name);

// Gives the lock up (at exit, and before a new run in the same process).
void release_instance_lock();

// 1 when a second instance asked for the window since the last call. Called by
// the window's message pump, which then restores and raises the window.
int take_raise_request();
