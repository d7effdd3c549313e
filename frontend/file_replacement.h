// Replacing a regular file as a whole: the new contents go to a temporary file beside it, which
// is synced and renamed over it, so at every moment the file holds either its old contents or
// all of the new ones, whatever fails and whenever the process is stopped.
#pragma once

#include <functional>
#include <string>

#include "frontend/byte_sink.h"

namespace binpack {

// Writes the new contents to the sink it is given; false when a write failed. It may be called
// more than once, and writes the same bytes each time.
using ContentWriter = std::function<bool(ByteSink&)>;

// The name `path` comes to once its symbolic links are followed, so that replacing that name
// replaces the link's target and leaves the link in place; empty when it cannot be told (a loop
// of links, a name too long, a link that cannot be read).
std::string final_name(const char* path);

enum class Replacement {
  done,     // `name` holds the new contents
  failed,   // writing or syncing the new contents failed (a full disk, a file size limit)
  refused,  // the directory took no temporary file or refused the rename: `name` is untouched
};

// Replaces the file `name` (no symbolic link) by one holding what `write` writes (nothing, when
// it is empty): a temporary file in the same directory, created exclusively under an
// unpredictable name, takes the old file's mode (and, where this process may give them, its owner
// and group), is written, flushed to the disk and renamed over `name`. The rename is atomic but
// the directory is not synced: after a crash the name may still lead to the old file, never to a
// part of the new one. The signals that would end the process are held back from
// the creation of the temporary to the rename, so a run stopped in between ends as soon as the
// file holds the new contents, and leaves no temporary behind. On failure the temporary has been
// removed and `name` is as it was. Other names (hard links) of the old file keep its contents.
Replacement replace_file(const std::string& name, const ContentWriter& write);

}  // namespace binpack
