/*
 * Hands the arguments to app::Main and exits with its result.
 */
#include "app/main.h"

int main(int argc, char** argv) {
  return zorvit::app::Main(argc, argv);
}
