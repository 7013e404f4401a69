#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every test program starts JUCE's message manager once, as a host would before loading a plug-in.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
