/* Linked into test programs of the ThreadSanitizer build. Mesa's software
 * rasterizer runs threads of its own that ThreadSanitizer cannot see into;
 * its reports name that driver only and say nothing about our code. The
 * suppressions are compiled in so a program run by hand behaves as under
 * ctest. */
const char* __tsan_default_suppressions(void)
{
    return
        "race:swrast_dri.so\n"
        "mutex:swrast_dri.so\n"
        "deadlock:swrast_dri.so\n"
        "race:libLLVM\n";
}
