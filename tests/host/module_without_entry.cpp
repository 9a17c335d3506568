// A loadable library that lacks the application module's entry point.

extern "C" __attribute__((visibility("default"))) int norvaneSomethingElse()
{
    return 0;
}
