// The split file on the ground floor reaches the rest of its folder.
#include "split/High.cpp"
