#pragma once

namespace zorvit::app {

// Runs one command line (program name first); returns the process's exit status.
int Main(int argc, char** argv);

}  // namespace zorvit::app
