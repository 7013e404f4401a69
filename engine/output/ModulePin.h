#pragma once

// Keeps the module that holds this code loaded for the rest of the process. For a thread of the
// module that is left inside a device driver past a close: when the driver returns, however much
// later, it must find its caller's code, even after the host has unloaded the module. The first
// call pins the module; later calls do nothing. The platform difference stays in ModulePin.cpp.
class ModulePin
{
public:
    static void keepLoaded();
};
