#pragma once

// Keeps a console program alive on an X server without a window manager: X's default error
// handler ends the process on the BadAtom/BadWindow errors such a server produces, and JUCE
// installs a gentler one only in its standalone applications. Does nothing elsewhere.
void ignoreDisplayErrors();
