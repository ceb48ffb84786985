/* Compiles the stand-ins' headers, and their control headers, as C: what the library and
   C hosts include must never need C++. */
#include "REZA_Duruvo_control.h"
#include "VEZeru_control.h"
#include "ZODuvavi_control.h"
