// Who this process is within the engine instance. The main process (index 0) reads commands and
// creates every shared mapping; child processes (1 to 15) only take part in the search. The
// instance id is the main process's own process id and names every shared object.
#pragma once

extern int process_count;   // processes of the instance, main included (the "Threads" value)
extern int process_index;   // 0 in the main process, 1 to 15 in a child
extern int instance_id;     // the main process's process id, in every shared-object name
extern int own_process_id;  // this process's own id
extern int start_count;     // how often the start-up sequence has reached the command loop
// Non-zero when standard input is a terminal: input is then never polled during a search, and
// new best root moves are printed at every depth.
extern int stdin_is_console;

inline bool is_main_process() { return process_index == 0; }
inline bool is_child_process() { return process_index != 0; }
