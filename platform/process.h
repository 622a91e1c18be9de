// Processes of one engine instance: starting a copy of the own program as a child, ending and
// reaping it, the child's ties to its parent, priorities, and the processors the instance may use.
//
// Process ids are plain ints; 0 means "no process". Nothing here ever signals a process id that
// is not positive: kill(0, ...) would reach the whole process group, the controller included.
#pragma once

int current_process_id();
int parent_process_id();

// Starts the own program (/proc/self/exe, no path search, no shell) with the arguments of
// `command_line` split at blanks (" child 123 4" gives argv[1] = "child"). The child gets
// /dev/null as descriptors 0, 1 and 2 and, at descriptors 3, 4, ..., the `fd_count` descriptors
// of `fds` in that order; nothing else is passed on. Returns the child's id, or 0 with the
// error number in *error when it cannot be started.
int spawn_own_program(const char* command_line, const int* fds, int fd_count, int* error);

// Ends a child for good (SIGKILL) and collects its exit status. Both do nothing for pid <= 0.
void kill_process(int pid);
void reap_process(int pid);
// True when the child has ended (without collecting it, so reap_process still works).
bool child_has_exited(int pid);

// In a child, right after the role is known: the system ends this process when its parent ends.
// False when the parent is not (or no longer) `parent_pid`; the caller then exits.
bool tie_to_parent(int parent_pid);
// Lowest scheduling priority for the own process.
void lower_own_priority();
// Ends the process at once with `status`, without running exit handlers.
[[noreturn]] void exit_process_now(int status);

// The processors this process may run on, read once at start-up (call before the others below):
// ordered core by core, so that the hardware threads of one core are adjacent in the list.
void init_processor_list();
int processor_list_count();
// Hardware threads share the first processor's core (from the sysfs topology).
bool processors_share_cores();
// Pins the own process to processor k of the list (k is taken modulo the count), or releases it
// to every processor of the list.
void pin_to_processor(int k);
void pin_to_all_processors();
