/*
 * Asks the kernel for the size of standard error's window and returns 0 when the call fails.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/terminal_width.h"

int StandardErrorWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}
