// The deliverables' default terminate handler. The standard library's own prints the uncaught exception's
// demangled type to stderr, which none of them has (a DLL in the bundle engine's process, a program started hidden),
// and pulls in the whole demangler for it, a tenth of a deliverable. Defined here, the library's is never linked;
// the end is the same: the process is aborted. Exceptions themselves are untouched.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
