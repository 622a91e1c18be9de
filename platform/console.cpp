#include "platform/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

void guard_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open returns the lowest free descriptor, which is this one.
    int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

bool stdin_is_terminal() { return isatty(0) != 0; }

void flush_terminal_input() { tcflush(0, TCIFLUSH); }

void make_standard_streams_unbuffered() {
  setvbuf(stdin, nullptr, _IONBF, 0);
  setvbuf(stdout, nullptr, _IONBF, 0);
}

bool standard_input_waiting() {
  pollfd fd;
  fd.fd = 0;
  fd.events = POLLIN;
  fd.revents = 0;
  if (poll(&fd, 1, 0) < 0) return true;
  return (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool read_input_line(char* buffer, int size) {
  if (fgets(buffer, size, stdin) == nullptr) return false;
  return !feof(stdin) && !ferror(stdin);
}
