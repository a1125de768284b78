/* Linked into test programs of the AddressSanitizer build.
 *
 * The GL driver is unloaded when SDL shuts its video down, and LeakSanitizer
 * would then report the driver's own allocations with no module name.
 * Keeping every library loaded leaves them reachable; the process ends right
 * after the tests anyway.
 *
 * The suppressions live here rather than in a file named by LSAN_OPTIONS so
 * that a test program run by hand behaves as it does under ctest. They name
 * third-party libraries only.
 *
 * Mesa's threads use dynamic TLS of the dlopen'd driver. With the
 * __tls_get_addr interception on, LeakSanitizer's tracer now and then
 * crashes at exit while reading a driver thread's TLS records, failing
 * tests that passed; without it the leak check runs over the same heap. */
const char* __asan_default_options(void)
{
    return "intercept_tls_get_addr=0";
}

int dlclose(void* aHandle)
{
    (void)aHandle;
    return 0;
}

const char* __lsan_default_suppressions(void)
{
    return
        /* SDL2 keeps a few small allocations of its own past SDL_Quit. */
        "leak:libSDL2\n"
        /* Mesa's GL and EGL drivers keep allocations for the process's life. */
        "leak:swrast_dri.so\n"
        "leak:libgallium\n"
        "leak:libLLVM\n"
        "leak:libEGL_mesa\n"
        "leak:libglapi\n"
        "leak:libEGL.so\n"
        "leak:libGLX\n"
        "leak:libGLdispatch\n";
}
