/*
 * Holds each process's identity; the initial values describe a lone main process.
 */
#include "control/process_state.h"

int process_count = 1;
int process_index = 0;
int instance_id = 0;
int own_process_id = 0;
int start_count = 0;
int stdin_is_console = 0;
