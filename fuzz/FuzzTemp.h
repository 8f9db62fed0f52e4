// Files a fuzz target needs live in a folder of its process's own, below $TMPDIR (else /tmp): the jobs
// of one run (-jobs, -fork) and runs side by side never write over each other. The folder goes at exit.
#pragma once

#include <string>

// The folder, with a trailing '/'; made on first use.
const std::string& FuzzTempFolder();
// A path of that name inside it.
std::string FuzzTempPath(const std::string& name);
// A folder of the process's own in memory (/dev/shm), for a target that writes a file per input: a disk's
// file system would spend more on each write than the input's code does. FuzzTempFolder where there is
// none. Made on first use, with a trailing '/', and gone at exit.
const std::string& FuzzMemoryFolder();
