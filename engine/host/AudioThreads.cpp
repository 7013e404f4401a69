#include "engine/host/AudioThreads.h"
#include <juce_events/juce_events.h>

namespace
{
enum class Role : unsigned char { unknown, audio, messageThread };

// Settled by the thread's first block or host value: JUCE's test for the message thread takes a
// mutex, which an audio thread must not meet at every block.
thread_local Role role = Role::unknown;
}

void AudioThreads::noteHostCall() noexcept
{
    if (role == Role::unknown)
        role = juce::MessageManager::existsAndIsCurrentThread() ? Role::messageThread : Role::audio;
}

bool AudioThreads::isAudioThread() noexcept
{
    return role == Role::audio;
}

bool AudioThreads::isMessageThread() noexcept
{
    if (role == Role::unknown && juce::MessageManager::existsAndIsCurrentThread())
        role = Role::messageThread;
    return role == Role::messageThread;
}
