#include "frontend/output_file.h"
#include "frontend/run.h"

int main(int argc, char** argv) {
  binpack::report_write_failures_by_status();
  return binpack::run(argc, argv);
}
