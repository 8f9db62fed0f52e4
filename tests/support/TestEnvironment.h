#pragma once

#include <QString>

// The per-process sandbox every test runs in: a temporary folder that stands for the program's
// folder, the user's runtime folder (single-instance lock) and config folder.
namespace testenv
{
// The temporary folder of this test process, with a trailing '/'.
QString Folder();
// Path of the shared recorded data (../shared/data beside the checkout), empty when absent.
QString SharedData();
// A field of a packed record can sit at any address, and gtest's assertions bind their arguments
// by reference: read such a field by value first.
template <class T> T Copy(T value)
{
    return value;
}
} // namespace testenv
