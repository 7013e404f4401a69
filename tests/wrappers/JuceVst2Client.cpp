// JUCE's VST2 client, compiled as the VST2 module compiles it, and the message thread it runs
// JUCE's messages on. Warnings are off for this file, as for JUCE's.
#include <gtest/gtest.h>

// Besides VSTPluginMain, the client exports its entry point as "main" for old hosts, which in a
// program is the test runner's name. A first declaration with another name takes precedence.
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>
}

extern "C" Vst2::AEffect* main_plugin (Vst2::audioMasterCallback) asm ("juce_vst2_legacy_main");

#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>

namespace
{
// JUCE's VST2 client on Linux runs JUCE's messages on a thread of its own while an instance is
// open, and stops JUCE's message loop for good when the last one closes (a module's copy of JUCE
// ends with it). Here the clients share the program's JUCE, so that thread is kept for the whole
// run, as in a module that has an instance open: the wrappers find their message thread, and
// closing a plug-in in one test leaves JUCE's messages working for the next.
class PluginMessageThread : public ::testing::Environment
{
    void SetUp() override { thread = std::make_unique<juce::SharedResourcePointer<juce::MessageThread>>(); }
    void TearDown() override { thread.reset(); }

    std::unique_ptr<juce::SharedResourcePointer<juce::MessageThread>> thread;
};

[[maybe_unused]] auto* const pluginMessageThread = ::testing::AddGlobalTestEnvironment (new PluginMessageThread);
}
