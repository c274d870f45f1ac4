#pragma once

namespace tavelin {

// Makes this process non-dumpable: processes of the same user can then neither attach to it
// (ptrace) nor read or write its memory through /proc, and it leaves no core file. The helper
// trusts the application's code only while nothing else can run inside it, and a same-user
// debugger attached later is exactly that. Call first thing in main(); true when it took effect.
bool makeProcessNonDumpable();

} // namespace tavelin
