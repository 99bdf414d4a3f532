// The standard descriptors 0, 1 and 2, open whatever the program was started with.
#pragma once

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed. Called first thing:
// a closed one would otherwise be taken by the next file the program opens (the X connection,
// a file being saved), and anything written to "standard error" would land in that file.
void openStandardDescriptors();
