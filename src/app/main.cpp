#include "app/main.h"

namespace zorvit::app {

int Main(int, char**) { return 0; }

}  // namespace zorvit::app
