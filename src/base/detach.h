#pragma once
// Work that goes on after the process that started it has ended, as a shell's
// completion needs: the shell waits for the completing process and for
// everything holding its output pipe, so the work must hold none of it.

#include <functional>

namespace zorvit::base {

// Runs `work` in a forked copy of this process, in a session of its own, with
// standard input, output and error on /dev/null and every other inherited
// descriptor closed but `keepFd` (-1 for none; one of 0 to 2 is kept under
// another number, with the same open file and locks). The copy ends with _exit when
// `work` returns or throws: it never runs this process's exit handlers or
// flushes its buffers. Returns the copy's process id, or -1 when it could not
// be made (nothing then runs).
int RunDetached(int keepFd, const std::function<void()>& work);

}  // namespace zorvit::base
