// Defaults the fuzz targets carry, so that a run by hand reports the same as the scripted one.

// rapidjson 1.1's stack adds an offset to its null pointer before the first allocation; the arithmetic is never
// used to reach memory. Only that one place is let through; any other pointer overflow still stops the run.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" WCOLVARIN_UBSAN_SUPPRESSIONS;
}
