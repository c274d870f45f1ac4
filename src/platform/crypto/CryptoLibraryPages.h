#pragma once

#include <cstddef>

namespace tavelin {

// Gives back the pages of the cryptography library's read-only segments (code, constants, symbol
// tables) that this process has touched. They are file contents this process never wrote, so
// nothing is lost: the next use maps them again from the page cache. For a long-lived process
// that needs the library only now and then (the helper checks a peer when it connects), this
// keeps some two and a half megabytes out of its resident memory at rest. Writable and relocated
// segments are left alone, and so is a library whose code was relocated in place. Returns the
// bytes advised away (0 when nothing was, or the library could not be found). Any thread, at any
// time, also while another thread runs the library.
std::size_t releaseCryptoLibraryPages();

} // namespace tavelin
