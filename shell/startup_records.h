// The first values that a few global records of other parts receive before
// the program's start-up steps run, and their clean-up at process exit in the
// reverse order. The records belong to their parts; the order is kept here.
#pragma once

// Gives the records their first values, in order, and has the clean-up run
// at process exit. Only the first call does anything.
void init_startup_records();

// The clean-up, in the reverse order (run at exit; callable before it).
void free_startup_records();

// Frees the records and gives them their first values again, as a process
// that starts anew has them.
void reset_startup_records();
