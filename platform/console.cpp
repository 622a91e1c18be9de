#include "platform/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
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
  // Start-up may already have printed ("Large page hash", "Error N"), and setvbuf on a stream
  // that still holds output is undefined: it is written out first.
  fflush(stdout);
  setvbuf(stdin, nullptr, _IONBF, 0);
  setvbuf(stdout, nullptr, _IONBF, 0);
}

namespace {

// Bytes read from descriptor 0 but not yet handed out. The poll during a search may read part of
// a line that has no line feed yet; it waits here instead of the search blocking on the rest.
constexpr int kPendingSize = 65536;
char pending[kPendingSize];
int pending_length = 0;
bool input_ended = false;  // end of file or a read error

// One read of whatever is there (blocking only when nothing is), appended to `pending`.
void read_more() {
  for (;;) {
    const ssize_t n = read(0, pending + pending_length, size_t(kPendingSize - pending_length));
    if (n > 0) {
      pending_length += int(n);
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    input_ended = true;
    return;
  }
}

// Length of the piece that read_input_line would hand out now (up to and with the line feed, or
// `limit` bytes of a longer line); 0 while the line is still incomplete.
int complete_piece(int limit) {
  const void* feed = memchr(pending, '\n', size_t(pending_length < limit ? pending_length : limit));
  if (feed != nullptr) return int(static_cast<const char*>(feed) - pending) + 1;
  return pending_length >= limit ? limit : 0;
}

}  // namespace

bool standard_input_waiting() {
  if (input_ended || complete_piece(kPendingSize - 1) > 0) return true;
  pollfd fd;
  fd.fd = 0;
  fd.events = POLLIN;
  fd.revents = 0;
  if (poll(&fd, 1, 0) < 0) return true;
  if ((fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return false;
  // Something is there, so this read does not block; only a whole line counts as waiting.
  read_more();
  return input_ended || complete_piece(kPendingSize - 1) > 0;
}

bool read_input_line(char* buffer, int size) {
  if (size < 2) return false;
  const int limit = size - 1 < kPendingSize - 1 ? size - 1 : kPendingSize - 1;
  int length;
  while ((length = complete_piece(limit)) == 0) {
    if (input_ended) return false;  // a last line without a line feed is not handed out
    read_more();
  }
  memcpy(buffer, pending, size_t(length));
  buffer[length] = 0;
  pending_length -= length;
  memmove(pending, pending + length, size_t(pending_length));
  return true;
}
