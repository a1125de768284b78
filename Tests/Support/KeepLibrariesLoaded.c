/* Linked into test programs of the AddressSanitizer build. The GL driver is
 * unloaded when SDL shuts its video down, and LeakSanitizer then reports the
 * driver's own allocations with no module name that a suppression could
 * match. Keeping every library loaded lets Tests/lsan.supp name the driver;
 * the process ends right after the tests anyway. */
int dlclose(void* aHandle)
{
    (void)aHandle;
    return 0;
}
