#include "frontend/run.h"

int main(int argc, char** argv) {
  return binpack::run(argc, argv);
}
