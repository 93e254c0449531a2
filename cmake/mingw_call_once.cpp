// Linked into every Windows program of this build. clang keeps thread_local
// variables in Windows' own thread-local storage, where they outlive their
// destructors (GCC's emulated storage does not: GCC bug 80816). The
// posix-thread libstdc++ of mingw-w64 is GCC's, though, and keeps the two
// variables that std::call_once's inline code sets in the emulated storage,
// which clang's code cannot name. Here they are in clang's storage, with the
// one function of libstdc++ that reads them, as libstdc++ itself defines it.
// Should any part of libstdc++ that uses its own copies be linked as well,
// the link fails on the second __once_proxy rather than anything going wrong
// at run time.
namespace std {
__thread void* __once_callable;
__thread void (*__once_call)();
}  // namespace std

extern "C" void __once_proxy() {
  std::__once_call();
}
