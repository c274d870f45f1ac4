#pragma once

namespace tavelin {

// Call first thing in main(). The helper trusts the application's code only while nothing else
// can act inside it or speak in its name, so:
// 1. every descriptor inherited beyond standard input, output and error is closed, and any of
//    those three that is closed or a socket is replaced by /dev/null: a program that started
//    this one must not keep a connection open inside it that the helper would take for the
//    application's own, and the application's own connection then never lands on 0 to 2 (which
//    the helper does not count);
// 2. the process becomes non-dumpable: processes of the same user can then neither attach to it
//    (ptrace) nor read or write its memory through /proc, and it leaves no core file.
// In this order: the helper takes the non-dumpable state as proof that the first step is done.
// True when both took effect.
bool protectProcessAtStart();

} // namespace tavelin
