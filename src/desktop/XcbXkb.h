#pragma once

// The XKB protocol header names a field "explicit", a C++ keyword; rename it while it is read.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
