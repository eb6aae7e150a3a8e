// ThreadSanitizer's suppressions for every test program: OpenAL Soft hands source updates to its
// mixer thread through atomics in a library that is not instrumented, so the sanitizer sees plain
// reads and writes there and would report them as races.
#if defined(WISP_SANITIZE_thread)
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libopenal.so.1\n"
           "race:libopenal.so.1\n";
}
#endif
