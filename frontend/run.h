// The straight sequence of one run: read, order, pack, write.
#pragma once

namespace binpack {

// Exit statuses of the tool.
inline constexpr int STATUS_OK = 0;
inline constexpr int STATUS_REJECTED = 1;      // the instance could not be read or is invalid
inline constexpr int STATUS_WRITE_FAILED = 2;  // the output did not reach its destination

// argv[1], if present, names the instance file (standard input otherwise); argv[2], if present,
// names the output file (standard output otherwise); later arguments are ignored. The output
// file is created and emptied only after the whole instance has been read. A regular output file
// is replaced as a whole by the complete assignment, never overwritten; where it is the instance
// file itself, that is left as it was until then, so giving the same path twice cannot destroy
// the instance, even when the run fails or is interrupted. Prints nothing but the assignment.
int run(int argc, const char* const* argv);

}  // namespace binpack
