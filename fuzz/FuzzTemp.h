// Files a fuzz target needs live in a folder of its process's own, below $TMPDIR (else /tmp): the jobs
// of one run (-jobs, -fork) and runs side by side never write over each other. The folder goes at exit.
#pragma once

#include <string>

// The folder, with a trailing '/'; made on first use.
const std::string& FuzzTempFolder();
// A path of that name inside it.
std::string FuzzTempPath(const std::string& name);
