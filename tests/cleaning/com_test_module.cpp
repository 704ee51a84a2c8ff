// A library for the com line's tests: its registration entries write what was asked into the file
// VX_COM_MARKER names and answer VX_COM_RESULT (0 when unset). Built without the entries too.
#include <cstdio>
#include <cstdlib>

#ifndef VX_NO_ENTRY
namespace {
int record(const char* what) {
    if (const char* marker = std::getenv("VX_COM_MARKER")) {
        if (FILE* f = std::fopen(marker, "a")) {
            std::fputs(what, f);
            std::fputs("\n", f);
            std::fclose(f);
        }
    }
    const char* result = std::getenv("VX_COM_RESULT");
    return result ? std::atoi(result) : 0;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int DllRegisterServer() { return record("register"); }
extern "C" __attribute__((visibility("default"))) int DllUnregisterServer() { return record("unregister"); }
#else
extern "C" __attribute__((visibility("default"))) int vx_plain_module() { return 0; }
#endif
