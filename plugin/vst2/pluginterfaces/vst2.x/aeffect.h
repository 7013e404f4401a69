// JUCE's VST2 client and host include this name; the definitions come from the interface layer.
#pragma once
#include "../TavrinVst2Interface.h"
