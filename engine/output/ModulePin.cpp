#include "engine/output/ModulePin.h"

#if defined (_WIN32)
 #define WIN32_LEAN_AND_MEAN
 #define NOMINMAX
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace
{
// Lives in the module, so its address names the module, whatever the module's file is called.
void anchor() {}

bool pinModule()
{
#if defined (_WIN32)
    HMODULE module = nullptr;
    return GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               reinterpret_cast<LPCWSTR> (&anchor), &module) != 0;
#else
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&anchor), &info) == 0 || info.dli_fname == nullptr)
        return false;
    // The module is loaded already; this marks it never to be unmapped. The handle is never closed.
    return dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
#endif
}
}

void ModulePin::keepLoaded()
{
    [[maybe_unused]] static const bool pinned = pinModule();
}
