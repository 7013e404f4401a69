#include "tests/common/SimulatedInstrument.h"
#include "model/NrpnMap.h"

#include <deque>
#include <map>
#include <thread>

namespace
{
const char* const inputIdentifier = "simulated-pro2-midi-out";   // the engine reads from it
const char* const outputIdentifier = "simulated-pro2-midi-in";   // the engine writes to it
constexpr int packedSize = 1171;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

int expectedDataBytes (juce::uint8 status)
{
    switch (status & 0xf0)
    {
        case 0xc0: case 0xd0: return 1;
        default:              return 2;
    }
}
}

//==============================================================================
// The output's driver: what a write goes through on its way to the instrument. A hung driver
// blocks the writer until it is let go; once the instrument has gone, writes go nowhere.
struct SimulatedInstrument::Driver
{
    // When the message reached the instrument (or now, when it went nowhere).
    double write (const juce::MidiMessage& message)
    {
        std::unique_lock<std::mutex> guard (mutex);
        ++blocked;
        changed.wait (guard, [this] { return ! hung || instrument == nullptr; });
        --blocked;
        if (const auto writeMs = delayMs; writeMs > 0)
        {
            guard.unlock();
            std::this_thread::sleep_for (std::chrono::milliseconds (writeMs));
            guard.lock();
        }
        auto* target = instrument;  // read under the lock: detach clears it
        if (target == nullptr)
            return nowMs();
        ++writing;
        guard.unlock();
        const auto deliveredMs = target->deliver (message);
        guard.lock();
        --writing;
        changed.notify_all();
        return deliveredMs;
    }

    // The instrument's destructor: lets every writer go and waits for deliveries in progress.
    void detach()
    {
        std::unique_lock<std::mutex> guard (mutex);
        instrument = nullptr;
        changed.notify_all();
        changed.wait (guard, [this] { return writing == 0; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    SimulatedInstrument* instrument = nullptr;
    bool hung = false;
    int delayMs = 0, blocked = 0, writing = 0;
};

// The engine's output device. Like JUCE's MidiOutput::sendMessageNow it writes the message out at
// once, on the caller's thread, and keeps nothing: timing is the sender's business. It tells when
// the instrument took the message, on the clock its own messages are stamped with.
class SimulatedInstrument::Output final : public MidiOutputDevice
{
public:
    explicit Output (std::shared_ptr<Driver> d) : driver (std::move (d)) {}
    double sendMessageNow (const juce::MidiMessage& message) override { return driver->write (message); }

private:
    std::shared_ptr<Driver> driver;
};

//==============================================================================
// The engine's input device: delivers the instrument's replies on a thread of its own.
class SimulatedInstrument::Input final : public MidiInputDevice, private juce::Thread
{
public:
    Input (SimulatedInstrument& i, juce::MidiInputCallback* c)
        : juce::Thread ("Simulated MIDI input"), instrument (i), callback (c)
    {
        startThread();
    }

    ~Input() override
    {
        {
            const juce::ScopedLock sl (instrument.lock);
            if (instrument.openInputDevice == this)
                instrument.openInputDevice = nullptr;
        }
        stop();
        stopThread (5000);
    }

    void start() override { started = true; }

    void stop() override
    {
        started = false;
        const juce::ScopedLock sl (deliveryLock);  // waits for a delivery in progress
    }

    // Nothing waits on the wire and no delivery is in progress.
    bool isIdle() const
    {
        const juce::ScopedLock sl (queueLock);
        return queue.empty() && ! delivering;
    }

    // The wire carries the instrument's bytes whether or not the callback is taking them: like a
    // driver, the input stamps each message (seconds on the millisecond counter) with the time its
    // last byte arrived, however long the callback takes the messages before it.
    void push (const juce::MidiMessage& message, bool paced)
    {
        {
            const juce::ScopedLock sl (queueLock);
            auto arrivedMs = nowMs();
            if (paced)
                arrivedMs = wireFreeAtMs = juce::jmax (wireFreeAtMs, arrivedMs) + message.getRawDataSize() * 1000.0 / wireBytesPerSecond;
            queue.emplace_back (message, arrivedMs * 0.001);
        }
        notify();
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            juce::Optional<juce::MidiMessage> next;
            {
                const juce::ScopedLock sl (queueLock);
                if (! queue.empty())
                {
                    next = queue.front();
                    queue.pop_front();
                    delivering = true;
                }
            }
            if (! next.hasValue())
            {
                wait (20);
                continue;
            }

            // A message is complete when its last byte has crossed the wire.
            for (const auto arrivedMs = next->getTimeStamp() * 1000.0; nowMs() < arrivedMs && ! threadShouldExit();)
                wait (juce::jmax (1, (int) (arrivedMs - nowMs())));

            {
                const juce::ScopedLock sl (deliveryLock);
                if (started)
                    callback->handleIncomingMidiMessage (nullptr, *next);
            }
            const juce::ScopedLock sl (queueLock);
            delivering = false;
        }
    }

    SimulatedInstrument& instrument;
    juce::MidiInputCallback* callback;
    std::atomic<bool> started { false };
    juce::CriticalSection queueLock, deliveryLock;
    std::deque<juce::MidiMessage> queue;  // pops without moving messages (see Output)
    double wireFreeAtMs = 0.0;            // under queueLock
    bool delivering = false;              // under queueLock: a message taken from the queue is on its way
};

//==============================================================================
SimulatedInstrument::SimulatedInstrument() : driver (std::make_shared<Driver>())
{
    driver->instrument = this;
    juce::Random random (2);
    banks.resize (numBanks * programsPerBank * recordSize);
    for (int i = 0; i < banks.size(); ++i)
        banks.set (i, (juce::uint8) random.nextInt (256));

    for (int bank = 0; bank < numBanks; ++bank)
        for (int slot = 0; slot < programsPerBank; ++slot)
        {
            const auto name = juce::String ("Sim ") + juce::String (bank) + "-" + juce::String (slot).paddedLeft ('0', 2);
            auto* record = banks.getRawDataPointer() + (bank * programsPerBank + slot) * recordSize;
            for (int c = 0; c < 16; ++c)
                record[378 + c] = (juce::uint8) (c < name.length() ? name[c] : ' ');
        }

    editBuffer = getProgram (0, 0);
    globals.addArray (factoryGlobals, numGlobals);
}

SimulatedInstrument::~SimulatedInstrument()
{
    driver->detach();
}

// The global settings of an instrument fresh from a reset, each in its range: tuning centred,
// channel 1, the MIDI and pressure switches on, system-exclusive over USB, output to MIDI and
// USB, and the first choice of every other setting.
const juce::uint8 SimulatedInstrument::factoryGlobals[numGlobals] {
    12, 50,     // Coarse 0, Fine 0
    1,          // MIDI Channel 1
    0, 0,       // clock OFF, over the MIDI port
    0, 0,       // parameters sent as NRPN, all received
    1, 1, 2, 3, // controllers on, SysEx on over USB, output to MIDI+USB
    1, 0,       // Local Control on, stereo
    0, 0, 0,    // pot mode Relative, footswitch Normal / Sustain
    0, 0,       // pedal Breath CC#2, Normal
    1, 0, 0     // pressure on, curves 1
};

juce::Array<juce::MidiDeviceInfo> SimulatedInstrument::getAvailableDevices (bool isInput)
{
    const juce::ScopedLock sl (lock);
    if (! connected)
        return {};
    return { juce::MidiDeviceInfo (portName, isInput ? inputIdentifier : outputIdentifier) };
}

std::unique_ptr<MidiInputDevice> SimulatedInstrument::openInput (const juce::String& identifier, juce::MidiInputCallback* callback)
{
    if (identifier != inputIdentifier || callback == nullptr)
        return {};
    auto device = std::make_unique<Input> (*this, callback);
    const juce::ScopedLock sl (lock);
    openInputDevice = device.get();
    return device;
}

std::unique_ptr<MidiOutputDevice> SimulatedInstrument::openOutput (const juce::String& identifier)
{
    if (identifier != outputIdentifier)
        return {};
    return std::make_unique<Output> (driver);
}

void SimulatedInstrument::setConnected (bool shouldBeListed)   { const juce::ScopedLock sl (lock); connected = shouldBeListed; }
void SimulatedInstrument::setPortName (const juce::String& name) { const juce::ScopedLock sl (lock); portName = name; }
void SimulatedInstrument::setPacedAtWireRate (bool shouldPace) { const juce::ScopedLock sl (lock); paced = shouldPace; }
void SimulatedInstrument::setReplyPieceSize (int bytes)        { const juce::ScopedLock sl (lock); replyPieceSize = bytes; }
void SimulatedInstrument::setStoreTimeMs (int milliseconds)    { const juce::ScopedLock sl (lock); storeTimeMs = milliseconds; }
int SimulatedInstrument::getDumpsLost() const                  { const juce::ScopedLock sl (lock); return dumpsLost; }

void SimulatedInstrument::setOutputHung (bool shouldHang)
{
    const std::lock_guard<std::mutex> guard (driver->mutex);
    driver->hung = shouldHang;
    driver->changed.notify_all();
}

void SimulatedInstrument::setOutputDelayMs (int milliseconds)
{
    const std::lock_guard<std::mutex> guard (driver->mutex);
    driver->delayMs = milliseconds;
}

int SimulatedInstrument::getWritesBlocked() const
{
    const std::lock_guard<std::mutex> guard (driver->mutex);
    return driver->blocked;
}

void SimulatedInstrument::sendToHost (const juce::MidiMessage& message)
{
    reply (juce::Array<juce::uint8> (message.getRawData(), message.getRawDataSize()));
}

// The instrument sends what it changed as it changes it: the messages leave, stamped, before any
// message of the engine's reaches it after the change.
void SimulatedInstrument::turnKnob (int parameter, int value)
{
    static const NrpnMap nrpnMap;
    const auto nrpn = nrpnMap.nrpnOfParameter (parameter);
    const juce::ScopedLock sl (lock);
    editBuffer.set (parameter, (juce::uint8) value);
    for (auto [controller, data] : { std::pair { 99, nrpn >> 7 }, { 98, nrpn & 0x7f }, { 6, value >> 7 }, { 38, value & 0x7f } })
        sendToHost (juce::MidiMessage::controllerEvent (receiveChannel, controller, data));
}

bool SimulatedInstrument::quietLongerThanAMessageTakes() const
{
    const juce::ScopedLock sl (lock);
    return nowMs() - lastDeliveredMs >= 4.0 * 3 * 1000.0 / wireBytesPerSecond;
}

void SimulatedInstrument::chooseProgram (int bank, int program)
{
    const juce::ScopedLock sl (lock);
    currentBank = bank;
    selectProgram (program);
    sendToHost (juce::MidiMessage::controllerEvent (receiveChannel, 32, bank));
    sendToHost (juce::MidiMessage::programChange (receiveChannel, program));
}

//==============================================================================
std::vector<SimulatedInstrument::Received> SimulatedInstrument::getReceived() const
{
    const juce::ScopedLock sl (lock);
    return received;
}

void SimulatedInstrument::clearReceived()
{
    const juce::ScopedLock sl (lock);
    received.clear();
}

std::optional<std::vector<SimulatedInstrument::Received>> SimulatedInstrument::receivedBeforeMarker (int timeoutMs)
{
    const auto isMarker = [] (const Received& r) { return r.message.isNoteOff() && r.message.getChannel() == 16 && r.message.getNoteNumber() == 127; };
    for (const auto endMs = nowMs() + timeoutMs;; juce::Thread::sleep (2))
    {
        {
            const juce::ScopedLock sl (lock);
            if (const auto found = std::find_if (received.begin(), received.end(), isMarker); found != received.end())
            {
                std::vector<Received> before (received.begin(), found), rest (before);
                rest.insert (rest.end(), std::next (found), received.end());
                received.swap (rest);  // rebuilt, not erased: MidiMessage's move assignment leaks long messages
                return before;
            }
        }
        if (nowMs() >= endMs)
            return std::nullopt;
    }
}

bool SimulatedInstrument::waitUntilRepliesTaken (int timeoutMs) const
{
    for (const auto endMs = nowMs() + timeoutMs;; juce::Thread::sleep (1))
    {
        {
            const juce::ScopedLock sl (lock);
            if (openInputDevice == nullptr || openInputDevice->isIdle())
                return true;
        }
        if (nowMs() >= endMs)
            return false;
    }
}

bool SimulatedInstrument::waitForReceived (int count, int timeoutMs) const
{
    const auto endMs = nowMs() + timeoutMs;
    for (;;)
    {
        if ((int) getReceived().size() >= count)
            return true;
        if (nowMs() >= endMs)
            return false;
        juce::Thread::sleep (2);
    }
}

double SimulatedInstrument::deliver (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (lock);
    const auto deliveredMs = nowMs();
    lastDeliveredMs = deliveredMs;
    received.push_back ({ message, deliveredMs });
    for (int i = 0; i < message.getRawDataSize(); ++i)
        parse (message.getRawData()[i]);
    return deliveredMs;
}

//==============================================================================
// The instrument reads a byte stream, as from a DIN cable: running status, system-exclusive
// messages in any number of pieces, real-time bytes anywhere.
void SimulatedInstrument::parse (juce::uint8 byte)
{
    if (byte >= 0xf8)
        return;

    if (byte == 0xf0)
    {
        inSysex = true;
        sysex = { byte };
        return;
    }

    if (inSysex)
    {
        if (byte < 0x80)
        {
            sysex.add (byte);
            return;
        }
        inSysex = false;
        if (byte == 0xf7)
        {
            sysex.add (byte);
            handleSysex (sysex);
            return;
        }
    }

    if (byte >= 0x80)
    {
        runningStatus = byte < 0xf0 ? byte : 0;
        pendingData.clearQuick();
        return;
    }

    if (runningStatus == 0)
        return;
    pendingData.add (byte);
    if (pendingData.size() == expectedDataBytes (runningStatus))
    {
        handleChannelMessage (runningStatus, pendingData);
        pendingData.clearQuick();
    }
}

void SimulatedInstrument::handleChannelMessage (juce::uint8 status, const juce::Array<juce::uint8>& data)
{
    if ((status & 0x0f) + 1 != receiveChannel)
        return;

    switch (status & 0xf0)
    {
        case 0xb0: handleController (data[0], data[1]); break;
        case 0xc0: selectProgram (data[0]); break;
        default: break;
    }
}

void SimulatedInstrument::handleController (int controller, int value)
{
    switch (controller)
    {
        case 99: nrpnMsb = value; break;
        case 98: nrpnLsb = value; break;
        case 6: dataMsb = value; break;
        // An RPN select, or a reset of all controllers: data entry no longer reaches the NRPN
        // selected before (the instrument has no registered parameters of its own).
        case 101: case 100: case 121: nrpnMsb = nrpnLsb = 0x7f; break;
        case 32: currentBank = value; break;
        case 38:
        {
            const auto nrpn = nrpnMsb * 128 + nrpnLsb;
            const auto parameterValue = (juce::uint8) (dataMsb * 128 + value);
            static const NrpnMap nrpnMap;
            if (const auto parameter = nrpnMap.parameterOfNrpn (nrpn); parameter != PARAM_NONE)
                editBuffer.set (parameter, parameterValue);
            else if (nrpn >= recordSize && nrpn - recordSize < numGlobals)
                globals.set (nrpn - recordSize, parameterValue);
            break;
        }
        default: break;
    }
}

void SimulatedInstrument::selectProgram (int program)
{
    if (currentBank >= numBanks || program >= programsPerBank)
        return;
    currentProgram = program;
    editBuffer = getProgram (currentBank, currentProgram);
}

void SimulatedInstrument::handleSysex (const juce::Array<juce::uint8>& m)
{
    const auto n = m.size();
    if (nowMs() < busyUntilMs)
    {
        ++dumpsLost;
        return;
    }
    if (n == 6 && m[1] == 0x7e && m[3] == 0x06 && m[4] == 0x01)
    {
        reply ({ 0xf0, 0x7e, 0x00, 0x06, 0x02, 0x01, 0x2c, 0x01, 0x00, 0x00, 0x01, 0x05, 0x00, 0x00, 0xf7 });
        return;
    }
    if (n < 5 || m[1] != 0x01 || m[2] != 0x2c)
        return;

    switch (m[3])
    {
        case 0x05:
            if (n == 7 && m[4] < numBanks && m[5] < programsPerBank)
                reply (makeProgramDump (m[4], m[5], getProgram (m[4], m[5])));
            break;
        case 0x06:
            if (n == 5)
                reply (makeEditBufferDump (editBuffer));
            break;
        case 0x0e:
            if (n == 5)
            {
                juce::Array<juce::uint8> dump { 0xf0, 0x01, 0x2c, 0x0f };
                dump.addArray (globals);
                dump.add (0xf7);
                reply (dump);
            }
            break;
        case 0x02:
            if (n == 6 + packedSize + 1 && m[4] < numBanks && m[5] < programsPerBank)
            {
                setProgram (m[4], m[5], unpackRecord (m.getRawDataPointer() + 6));
                busyUntilMs = nowMs() + storeTimeMs;
            }
            break;
        case 0x03:
            if (n == 4 + packedSize + 1)
                editBuffer = unpackRecord (m.getRawDataPointer() + 4);
            break;
        default:
            break;
    }
}

void SimulatedInstrument::reply (const juce::Array<juce::uint8>& bytes)
{
    const juce::ScopedLock sl (lock);
    if (openInputDevice == nullptr || bytes.isEmpty())
        return;

    const auto pieceSize = bytes[0] == 0xf0 && replyPieceSize > 0 ? replyPieceSize : bytes.size();
    for (int offset = 0; offset < bytes.size(); offset += pieceSize)
        openInputDevice->push (juce::MidiMessage (bytes.getRawDataPointer() + offset, juce::jmin (pieceSize, bytes.size() - offset)), paced);
}

//==============================================================================
juce::Array<juce::uint8> SimulatedInstrument::getProgram (int bank, int slot) const
{
    const juce::ScopedLock sl (lock);
    return juce::Array<juce::uint8> (banks.getRawDataPointer() + (bank * programsPerBank + slot) * recordSize, recordSize);
}

void SimulatedInstrument::setProgram (int bank, int slot, const juce::Array<juce::uint8>& record)
{
    const juce::ScopedLock sl (lock);
    for (int i = 0; i < recordSize; ++i)
        banks.set ((bank * programsPerBank + slot) * recordSize + i, record[i]);
}

juce::Array<juce::uint8> SimulatedInstrument::getEditBuffer() const { const juce::ScopedLock sl (lock); return editBuffer; }
juce::Array<juce::uint8> SimulatedInstrument::getGlobals() const    { const juce::ScopedLock sl (lock); return globals; }
void SimulatedInstrument::setGlobal (int index, juce::uint8 value)  { const juce::ScopedLock sl (lock); globals.set (index, value); }
int SimulatedInstrument::getCurrentBank() const                     { const juce::ScopedLock sl (lock); return currentBank; }
int SimulatedInstrument::getCurrentProgram() const                  { const juce::ScopedLock sl (lock); return currentProgram; }

//==============================================================================
// Seven record bytes per group behind one byte that holds their high bits; the last group
// carries the two remaining bytes.
namespace
{
void appendPacked (juce::Array<juce::uint8>& out, const juce::Array<juce::uint8>& record)
{
    for (int start = 0; start < 1024; start += 7)
    {
        const auto count = juce::jmin (7, 1024 - start);
        juce::uint8 highBits = 0;
        for (int n = 0; n < count; ++n)
            highBits |= (juce::uint8) (((record[start + n] >> 7) & 1) << n);
        out.add (highBits);
        for (int n = 0; n < count; ++n)
            out.add ((juce::uint8) (record[start + n] & 0x7f));
    }
}
}

juce::Array<juce::uint8> SimulatedInstrument::makeProgramDump (int bank, int slot, const juce::Array<juce::uint8>& record)
{
    juce::Array<juce::uint8> dump { 0xf0, 0x01, 0x2c, 0x02, (juce::uint8) bank, (juce::uint8) slot };
    appendPacked (dump, record);
    dump.add (0xf7);
    return dump;
}

juce::Array<juce::uint8> SimulatedInstrument::makeEditBufferDump (const juce::Array<juce::uint8>& record)
{
    juce::Array<juce::uint8> dump { 0xf0, 0x01, 0x2c, 0x03 };
    appendPacked (dump, record);
    dump.add (0xf7);
    return dump;
}

juce::Array<juce::uint8> SimulatedInstrument::unpackRecord (const juce::uint8* packed)
{
    juce::Array<juce::uint8> record;
    for (int start = 0, offset = 0; start < 1024; start += 7)
    {
        const auto count = juce::jmin (7, 1024 - start);
        const auto highBits = packed[offset++];
        for (int n = 0; n < count; ++n)
            record.add ((juce::uint8) (packed[offset++] | (((highBits >> n) & 1) << 7)));
    }
    return record;
}
