#include "tests/editor/SectionIndices.h"
#include "editor/MainComp.h"
#include "model/ParDes.h"
#include "tests/editor/PanelTestSupport.h"

#include <gtest/gtest.h>

using namespace PanelTestSupport;
using WidgetTestSupport::MouseDriver;

// The panel inside the real main panel, on the processor and engine whose MIDI ports are the
// simulated instrument: gestures reach the instrument and the host, and what the instrument
// sends reaches the controls through the engine's event queue.

namespace
{

struct HostRecorder : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const juce::ScopedLock sl (lock);
        changes.push_back ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> taken()
    {
        const juce::ScopedLock sl (lock);
        return changes;
    }

    juce::CriticalSection lock;
    std::vector<std::pair<int, float>> changes;
};

struct MainPanelRig : PanelRig
{
    MainPanelRig()
    {
        mainComp = std::make_unique<MainComp> (processor.get());
        mainComp->setSize (1216, 882);
        processor->addListener (&host);
        // Let the identity exchange and the first page settle, so that nothing of the start-up
        // reaches the panel after a test's own moves.
        EXPECT_TRUE (waitUntil ([this] { return engine().instrumentOnline.load(); }));
        EXPECT_TRUE (waitUntilSettled (*mainComp));
    }

    ~MainPanelRig() { processor->removeListener (&host); mainComp.reset(); }

    EditorPanel& editorPanel() { return *mainComp->editorPanel; }
    GroupClass& sectionOf (int id) { return *editorPanel().sections[id]; }

    juce::uint8 instrumentByte (int parameterId) { return instrument.getEditBuffer()[parameterId]; }

    int hostIndexOf (int parameterId)
    {
        return engine().hostParameterMap.hostIndexOfRow (engine().parameterTable.rowOfParameter (parameterId));
    }

    HostRecorder host;
    std::unique_ptr<MainComp> mainComp;
};
} // namespace

TEST (PanelEngine, TurningAKnobReachesTheInstrumentTheHostAndTheKnob)
{
    MainPanelRig rig;
    auto& cutoff = *rig.sectionOf (filter1).controls[7];
    ASSERT_EQ (cutoff.getParameterId(), 91);
    const int start = cutoff.getShownValue();

    MouseDriver mouse (cutoff);
    mouse.down (30, 40);
    mouse.drag (30, 20);  // upwards: larger
    mouse.up (30, 20);

    ASSERT_TRUE (waitUntil ([&] { return cutoff.getShownValue() != start; }));
    const int value = cutoff.getShownValue();
    EXPECT_GT (value, start);
    EXPECT_TRUE (waitUntil ([&] { return rig.instrumentByte (91) == value; })) << "the instrument never got " << value;

    const int hostIndex = rig.hostIndexOf (91);
    bool hostTold = false;
    for (auto [index, hostValue] : rig.host.taken())
        hostTold |= index == hostIndex && std::abs (hostValue - (float) value / 164.0f) < 1.0e-4f;
    EXPECT_TRUE (hostTold);
}

// Envelope amounts reach the upper half of their parameters, and no value beyond a parameter's
// range reaches the program, the host or the instrument.
TEST (PanelEngine, EnvelopeAmountsCoverTheirWholeRangeAndNoMore)
{
    MainPanelRig rig;
    for (int section : { filter1, amplifier, envelope4 })
    {
        auto& amount = *rig.sectionOf (section).controls[0];
        const int id = amount.getParameterId();
        amount.setValue (300, true);  // clamped to the knob's range
        ASSERT_TRUE (waitUntil ([&] { return amount.getShownValue() == 254; })) << id;
        EXPECT_TRUE (waitUntil ([&] { return rig.instrumentByte (id) == 254; })) << id;
        {
            const EngineLock::ScopedLockType sl (rig.engine().lock);
            EXPECT_EQ (rig.engine().programBank.getEditBufferByte (id), 254);
        }
        for (auto [index, hostValue] : rig.host.taken())
            EXPECT_LE (hostValue, 1.0f) << "host index " << index;
    }
    EXPECT_EQ (rig.sectionOf (filter1).controls[0]->getValueText(), ParDes::formatParameterValue (21, 254));
}

// Dragging the amplifier's envelope sends its own attack, decay, sustain and release through
// its knobs, and nothing of the other envelopes.
TEST (PanelEngine, DraggingAnEnvelopeSendsOnlyItsOwnSegments)
{
    MainPanelRig rig;
    auto& section = rig.sectionOf (amplifier);
    auto& editor = *section.envelope;
    const auto before = rig.instrument.getEditBuffer();

    // The release end handle: drag it to the right.
    juce::Point<int> handle;
    for (int x = editor.getWidth() - 1; x > 0 && handle.isOrigin(); --x)
        for (int y = 0; y < editor.getHeight(); ++y)
            if (editor.hitTestHandle (x, y) == Envel::releaseEnd)
            {
                handle = { x, y };
                break;
            }
    ASSERT_FALSE (handle.isOrigin());
    const int releaseBefore = editor.getRelease();
    MouseDriver mouse (editor);
    mouse.down ((float) handle.x, (float) handle.y);
    mouse.drag ((float) handle.x - 20, (float) handle.y);
    mouse.up ((float) handle.x - 20, (float) handle.y);
    ASSERT_NE (editor.getRelease(), releaseBefore);

    const int release = editor.getRelease();
    ASSERT_TRUE (waitUntil ([&] { return rig.instrumentByte (211) == release; }));
    // The knob shows what the engine reports, collected at display rate.
    EXPECT_TRUE (waitUntil ([&] { return section.controls[6]->getShownValue() == release; }));
    const auto after = rig.instrument.getEditBuffer();
    for (int id = 179; id <= 220; ++id)
    {
        if (id != 211 && id != 196 && id != 201 && id != 206)
            EXPECT_EQ (after[id], before[id]) << "parameter " << id;
    }
}

// A program from the instrument replaces the edit buffer; every control and the program display
// show it.
TEST (PanelEngine, AProgramFromTheInstrumentReachesEveryControl)
{
    MainPanelRig rig;
    auto record = rig.instrument.getEditBuffer();
    juce::Random random (7);
    const ParameterTable table;
    for (int id = 0; id < 512; ++id)
        if (table.isNamed (id))
            record.set (id, (juce::uint8) (table.getMinimum (id) + random.nextInt (table.getMaximum (id) - table.getMinimum (id) + 1)));
    const char name[] = "Panel Test Prog ";
    for (int i = 0; i < 16; ++i)
        record.set (378 + i, (juce::uint8) name[i]);

    const auto dump = SimulatedInstrument::makeEditBufferDump (record);
    rig.instrument.sendToHost (juce::MidiMessage (dump.getRawDataPointer(), dump.size()));

    auto& display = rig.editorPanel().programDisplay;
    ASSERT_TRUE (waitUntil ([&] { return display.getName().startsWith ("Panel Test Prog"); }));
    for (int section = 0; section < EditorPanel::numSections; ++section)
        for (auto* control : rig.sectionOf (section).controls)
        {
            const int id = control->getParameterId();
            if (id >= 512)
                continue;
            EXPECT_EQ (control->getShownValue(), (int) record[id]) << "section " << section << " parameter " << id;
            EXPECT_EQ (control->getValueText(), ParDes::formatParameterValue (control->getDisplayType(), record[id]));
        }
    auto& amplifierEditor = *rig.sectionOf (amplifier).envelope;
    EXPECT_EQ (amplifierEditor.getAttack(), (int) record[196]);
    EXPECT_EQ (amplifierEditor.getRelease(), (int) record[211]);
}
