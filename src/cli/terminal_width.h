#pragma once

// The width in columns of the terminal on standard error, read anew at each
// call (the window may be resized); 0 when it is not a terminal or does not
// say. The progress line is cut to it: a line wider than the terminal wraps,
// and a redraw from "\r" then leaves its old copies on the screen.
int StandardErrorWidth();
