// The one reset every test starts from: the engine's global records at their
// start values and fresh settings and save folders, so that no test sees what
// another left behind, whatever their order.
#pragma once

// Ends a game a test left running, gives the engine's global records their
// start values, returns to the folder the process started in and empties
// HOME and the XDG folders under the test root. The test main runs it before
// every test (before the fixture is made), so a fixture's SetUp starts from a
// fresh process's state; a test may call it again to start over.
void reset_engine_state();

// The window flags of the shell (active, close and quit requests) at their
// first values, as a new process has them; also run by each start_game.
void reset_window_flags();
