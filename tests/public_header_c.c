/* Compiles the public header as a C host does, in strict C99 (-std=c99 -pedantic): it
   must need nothing of C++ and no compiler extension. */
#include "QUELMARSDK.h"
