#pragma once

#include "engine/ports/MidiDeviceBackend.h"
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

/** A Pro 2 on the other end of a MIDI port pair, for tests. Plug it in as the device backend
    (ScopedMidiDeviceBackend) and the port layer sees one input and one output named "Pro 2" (or as set).

    What the engine sends arrives through a model of an output device that, like JUCE's, writes
    each message out at once when sendMessageNow is called and queues nothing; every message is
    logged with the time it left, so ordering, latency and chunking can be checked. Its driver can
    be made slow (every write takes a while) or hung (writes block until it is let go), as a real
    driver blocks the caller of sendMessageNow. The bytes then go through a MIDI byte-stream parser, as on a wire.

    The instrument answers the Universal Identity Request and program, edit-buffer and global
    requests with dumps from its own eight banks, stores the program and edit-buffer dumps it
    receives, applies NRPN parameter changes to its edit buffer (NRPN 1024 and up: its globals),
    takes an RPN select or Reset All Controllers as the end of the NRPN selection, and selects
    programs on Bank Select (controller 32) and Program Change. Its replies reach the engine on a
    thread of their own, as from a MIDI input device, optionally paced at the DIN wire rate and
    optionally split into pieces.
*/
class SimulatedInstrument : public MidiDeviceBackend
{
public:
    static constexpr const char* defaultPortName = "Pro 2";
    static constexpr int numBanks = 8, programsPerBank = 99, recordSize = 1024, numGlobals = 21;
    static constexpr double wireBytesPerSecond = 3125.0;
    static constexpr int receiveChannel = 1;             // the only channel it listens on
    static const juce::uint8 factoryGlobals[numGlobals]; // what its globals start at

    struct Received
    {
        juce::MidiMessage message;
        double sentMs;       // when it left the output device
    };

    SimulatedInstrument();
    ~SimulatedInstrument() override;

    // MidiDeviceBackend
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool isInput) override;
    std::unique_ptr<MidiInputDevice> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;
    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String& identifier) override;

    // Test controls.
    void setConnected (bool shouldBeListed);            // devices listed or not
    void setPortName (const juce::String& name);
    void setPacedAtWireRate (bool shouldPace);
    void setReplyPieceSize (int bytes);                 // 0: whole messages
    // Time the instrument spends storing a received program dump; a system-exclusive message
    // that ends meanwhile is lost, as on the instrument, which is why transmits are paced.
    void setStoreTimeMs (int milliseconds);
    int getDumpsLost() const;
    // The output's driver: hung, every sendMessageNow blocks until it is let go (or the
    // instrument goes); slow, each takes this long.
    void setOutputHung (bool shouldHang);
    void setOutputDelayMs (int milliseconds);
    // Writes blocked in a hung driver right now.
    int getWritesBlocked() const;
    void sendToHost (const juce::MidiMessage& message); // the instrument plays something
    // Waits (at most timeoutMs) until the open input has handed the plug-in every message the
    // instrument sent it, and the plug-in's callback has returned; true at once with no input.
    bool waitUntilRepliesTaken (int timeoutMs) const;
    // A knob turned on the instrument: its edit buffer takes the value, which it sends as NRPN.
    void turnKnob (int parameter, int value);
    // Nothing of the engine's has arrived for twice the time a DIN wire takes to carry a
    // three-byte message: what the instrument sends now was made after all of it, even where its
    // first message would have taken that time to leave.
    bool quietLongerThanAMessageTakes() const;
    // A program chosen on the instrument: its edit buffer takes it from its banks, and it sends
    // Bank Select and Program Change.
    void chooseProgram (int bank, int program);

    // What arrived, in the order it left the output device.
    std::vector<Received> getReceived() const;
    void clearReceived();
    bool waitForReceived (int count, int timeoutMs) const;
    // A message the instrument ignores (a note-off on a channel it does not listen to). The
    // engine's output delivers in time order, so once a marker sent now has arrived, so has
    // everything sent before it without latency.
    static juce::MidiMessage marker() { return juce::MidiMessage::noteOff (16, 127); }
    // What arrived before the first marker, once it has; the marker itself leaves the log, so
    // that markers pair with the calls in order. Nothing when it does not come in time.
    std::optional<std::vector<Received>> receivedBeforeMarker (int timeoutMs);

    // The instrument's memory.
    juce::Array<juce::uint8> getProgram (int bank, int slot) const;
    void setProgram (int bank, int slot, const juce::Array<juce::uint8>& record);
    juce::Array<juce::uint8> getEditBuffer() const;
    juce::Array<juce::uint8> getGlobals() const;
    void setGlobal (int index, juce::uint8 value);
    int getCurrentBank() const;
    int getCurrentProgram() const;

    // The instrument's own codec of its dumps.
    static juce::Array<juce::uint8> makeProgramDump (int bank, int slot, const juce::Array<juce::uint8>& record);
    static juce::Array<juce::uint8> makeEditBufferDump (const juce::Array<juce::uint8>& record);
    static juce::Array<juce::uint8> unpackRecord (const juce::uint8* packed);

private:
    class Output;
    class Input;
    struct Driver;
    friend class Output;
    friend class Input;

    double deliver (const juce::MidiMessage& message);
    void parse (juce::uint8 byte);
    void handleChannelMessage (juce::uint8 status, const juce::Array<juce::uint8>& data);
    void handleController (int controller, int value);
    void handleSysex (const juce::Array<juce::uint8>& message);
    void reply (const juce::Array<juce::uint8>& bytes);
    void selectProgram (int program);

    std::shared_ptr<Driver> driver;  // shared with the output devices, which may outlive the instrument
    mutable juce::CriticalSection lock;
    juce::WaitableEvent receivedSignal;
    std::vector<Received> received;

    juce::String portName { defaultPortName };
    bool connected = true, paced = false;
    int replyPieceSize = 0;
    int storeTimeMs = 0, dumpsLost = 0;
    double busyUntilMs = 0.0;
    double lastDeliveredMs = -1.0e300;
    Input* openInputDevice = nullptr;

    // Byte-stream parser state.
    juce::uint8 runningStatus = 0;
    juce::Array<juce::uint8> pendingData, sysex;
    bool inSysex = false;

    // Memory and performance state.
    juce::Array<juce::uint8> banks, editBuffer, globals;
    int currentBank = 0, currentProgram = 0;
    int nrpnMsb = 0x7f, nrpnLsb = 0x7f, dataMsb = 0;
};
