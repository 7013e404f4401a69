#include "tests/common/DisplayErrors.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>

namespace
{
int ignoreError (Display*, XErrorEvent*) { return 0; }
} // namespace

void ignoreDisplayErrors()
{
    // JUCE loads libX11 at run time rather than linking it; use the same library.
    static juce::DynamicLibrary x11;
    if (! x11.open ("libX11.so.6"))
        return;

    using SetErrorHandler = XErrorHandler (*) (XErrorHandler);
    if (auto setHandler = reinterpret_cast<SetErrorHandler> (x11.getFunction ("XSetErrorHandler")))
        setHandler (ignoreError);
}
#else
void ignoreDisplayErrors() {}
#endif
