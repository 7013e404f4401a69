#include "engine/MidiCntrState.h"
#include "engine/MidiStatusChannel.h"

namespace
{
constexpr juce::uint32 hostQueueAgeMs = 500;
// What both of JUCE's plug-in clients reserve in the MIDI buffer they hand to processBlock; what
// goes back to the host stays within it (or within what the host handed in, when more), so the
// buffer never grows on the audio thread.
constexpr int hostBufferReservedBytes = 2048;
constexpr int midiBufferEventOverhead = (int) (sizeof (juce::int32) + sizeof (juce::uint16));

bool isNrpnController (int controller) { return controller == 6 || controller == 38 || controller == 98 || controller == 99; }
int typeOf (const juce::uint8* data) { return data[0] & 0xf0; }
bool isController (const juce::uint8* data, int size) { return size >= 3 && typeOf (data) == 0xb0; }
bool isProgramChange (const juce::uint8* data, int size) { return size >= 2 && typeOf (data) == 0xc0; }

// A host Bank Select or Program Change that names a location (-1: that part stays as it is).
struct HostSelection
{
    int bank = -1, program = -1;
    bool isSelection() const noexcept { return bank >= 0 || program >= 0; }
};

HostSelection selectionOf (const juce::uint8* data, int size)
{
    if (isController (data, size) && data[1] == 32 && juce::isPositiveAndBelow ((int) data[2], SynthBankSet::numBanks))
        return { data[2], -1 };
    if (isProgramChange (data, size) && juce::isPositiveAndBelow ((int) data[1], ProgramFormat::programsPerBank))
        return { -1, data[1] };
    return {};
}
}

// Runs once per audio block, inside the ports' audio block. It never waits for a lock: `lock`,
// which the message thread holds across slow work, and the to-host queue's lock, which the MIDI
// input thread holds while it adds (and allocates). What needs either and cannot have it now
// waits for a later block. Host events are read where they lie, never copied. The block's clock
// takes its place among them by position, a tick before an event at the same sample.
void MidiCntrState::processHostMidi (juce::MidiBuffer& midi, const juce::MidiBuffer& clock, int numSamples, int rate)
{
    const EngineLock::ScopedLockType audioSide (ports->audioSide);

    const auto handedInBytes = midi.data.size();
    auto tick = clock.begin();
    for (const auto event : midi)
    {
        for (; tick != clock.end() && (*tick).samplePosition <= event.samplePosition; ++tick)
            playClockEvent ((*tick).data, (*tick).numBytes, (*tick).samplePosition);
        playHostEvent (event.data, event.numBytes, event.samplePosition);
    }
    for (; tick != clock.end(); ++tick)
        playClockEvent ((*tick).data, (*tick).numBytes, (*tick).samplePosition);
    midi.clear();

    fillHostBuffer (midi, numSamples, juce::jmax (hostBufferReservedBytes, handedInBytes));
}

void MidiCntrState::playClock (const juce::MidiBuffer& clock)
{
    const EngineLock::ScopedLockType audioSide (ports->audioSide);
    for (const auto event : clock)
        playClockEvent (event.data, event.numBytes, event.samplePosition);
}

// The clock keeps its place among the host's notes: behind a program selection that waits, it
// waits with them.
void MidiCntrState::playClockEvent (const juce::uint8* data, int size, int samplePosition)
{
    const auto dueMs = ports->audioDueAt (samplePosition);
    if (hasHostBacklog())
        hostBacklog.addClock (data, size, dueMs);
    else
        ports->sendAudioAt (data, size, dueMs);
}

// Before each audio block, on its thread: what waited for `lock` goes ahead of the block's own.
void MidiCntrState::beforeAudioBlock()
{
    const EngineLock::ScopedLockType audioSide (ports->audioSide);
    applyHostChanges();
}

void MidiCntrState::endHostPlaying()
{
    hostBacklog.endNotes();
    ports->endSoundingNotes();
}

void MidiCntrState::setRenderingOffline (bool offline)
{
    if (offline)
        hostBacklog.endNotes();
    ports->setRenderingOffline (offline);
}

void MidiCntrState::dropWaitingHostChanges()
{
    dropPendingEditBytes();
    editsBehindSelection.drop();
    editsBeforePendingSelection.drop();
    valuesBehindSelection.drop();
    pendingHostBank = pendingHostProgram = -1;
    requestedHostLocation = -1;
    ++hostReplaces;
}

// Whether something waits behind a host program selection; the audio side's.
bool MidiCntrState::hasHostBacklog()
{
    dropHostChangesReplaced();
    return ! hostBacklog.isEmpty();
}

// The audio side's part of dropWaitingHostChanges, before it next touches what waits: of the
// backlog only the host's other MIDI stays. What the host sent after the replace comes after
// this, so it is kept.
void MidiCntrState::dropHostChangesReplaced()
{
    if (const auto replaces = hostReplaces.load(); replaces != std::exchange (hostReplacesFollowed, replaces))
    {
        hostBacklog.keepOnly ([] (const HostBacklog::Entry& entry)
                              { return entry.kind == HostBacklog::Kind::clock
                                    || (entry.kind == HostBacklog::Kind::midi && ! selectionOf (entry.data, entry.size).isSelection()); });
        editBytesAfterBacklog.fill (-1);
        hasEditBytesAfterBacklog = false;
        requestedHostLocation = -1;
    }
}

// Passed on to the instrument at its place in the block and interpreted, unless it must wait
// behind a program selection that waits for `lock`; its due time is fixed now either way. What
// the backlog has no room for is never played out of turn: a message is given up (HostBacklog).
void MidiCntrState::playHostEvent (const juce::uint8* data, int size, int samplePosition)
{
    if (size <= 0)
        return;
    // Not to the instrument now, nor later from the backlog once real-time playing has resumed.
    if (ports->isHeldBackOffline (data, size))
    {
        handleHostMessage (data, size);
        return;
    }
    const auto dueMs = ports->audioDueAt (samplePosition);
    if (! hasHostBacklog() && actOnHostEvent (data, size, dueMs))
    {
        hostBacklog.followPlayedNote (data, size);
        return;
    }
    // A selection with no room to wait in is kept as the host's latest choice, made after what waits.
    const auto selection = selectionOf (data, size);
    if (hostBacklog.addMidi (data, size, dueMs))
        noteRequestedHostSelection (selection.bank, selection.program);
    else
        keepHostSelectionPending (selection.bank, selection.program);
    hostSelectionWaits = true;
}

// False when it is a selection that cannot be made now.
bool MidiCntrState::actOnHostEvent (const juce::uint8* data, int size, double dueMs)
{
    if (const auto selection = selectionOf (data, size); selection.isSelection())
        return selectFromHost (selection.bank, selection.program, dueMs);

    if (thruHostToOut && isHostMessageForwardable (data, size))
        ports->sendAudioAt (data, size, dueMs);
    handleHostMessage (data, size);
    return true;
}

// The host's choice of bank (or -1: the current one) and slot (or -1: the current one), made
// and sent to the instrument due at dueMs; a choice that names the current location selects
// nothing. False when `lock` is busy.
bool MidiCntrState::selectFromHost (int bank, int program, double dueMs)
{
    const EngineLock::ScopedTryLockType sl (lock);
    if (! sl.isLocked())
        return false;

    const ProgramLocation to { bank >= 0 ? bank : currentBank, program >= 0 ? program : currentProgram };
    if (to.bank == currentBank && to.program == currentProgram)
        return true;
    selectProgram (to.index(), false, false);
    if (ports->outputOpen)
    {
        const auto status = statusChannel (midiChannel) - 1;
        const juce::uint8 bankSelect[] = { (juce::uint8) (0xb0 | status), 32, (juce::uint8) (to.bank & 0x7f) };
        const juce::uint8 programChange[] = { (juce::uint8) (0xc0 | status), (juce::uint8) (to.program & 0x7f) };
        ports->sendAudioAt (bankSelect, 3, dueMs);
        ports->sendAudioAt (programChange, 2, dueMs);
        ownChoiceMs = std::max (ownChoiceMs, dueMs);
    }
    return true;
}

// The instrument's answer to the host: the to-host queue's waiting messages, spread over the
// block by their stamps. What does not fit in the host's buffer waits for the next block.
void MidiCntrState::fillHostBuffer (juce::MidiBuffer& midi, int numSamples, int roomBytes)
{
    // A block without samples has no place for them: they wait for the next block.
    const EngineLock::ScopedTryLockType sl (hostQueueLock);
    if (! sl.isLocked() || toHostQueue.getNumEvents() <= toHostQueueTaken || numSamples <= 0)
        return;

    // Stamps are compared as differences, which stay right across the counter's wrap.
    auto event = toHostQueue.begin();
    std::advance (event, toHostQueueTaken);
    const auto firstMs = (juce::uint32) (*event).samplePosition;
    const auto spanMs = (juce::uint32) toHostQueue.getLastEventTime() - firstMs;
    const auto scale = numSamples / ((double) spanMs + 1.0);
    for (; event != toHostQueue.end(); ++event, ++toHostQueueTaken)
    {
        const auto message = *event;
        if (midi.data.size() + midiBufferEventOverhead + message.numBytes > roomBytes)
            return;
        const auto position = std::nearbyint (scale * ((juce::uint32) message.samplePosition - firstMs));
        midi.addEvent (message.data, message.numBytes, juce::jlimit (0, numSamples - 1, (int) position));
    }
    toHostQueue.clear();
    toHostQueueTaken = 0;
}

bool MidiCntrState::isHostMessageForwardable (const juce::uint8* data, int size) const
{
    if (isController (data, size))
        return ! isNrpnController (data[1]) && data[1] != 32;
    return ! isProgramChange (data, size);
}

// Selections are made by actOnHostEvent; notes, controllers and pitch bend become event codes.
void MidiCntrState::handleHostMessage (const juce::uint8* data, int size)
{
    if (size < 2 || data[0] < 0x80 || data[0] >= 0xf0)
        return;
    const int channel = (data[0] & 0x0f) + 1;
    const int type = typeOf (data);
    const int first = data[1], second = size >= 3 ? data[2] : 0;
    if (type == 0xb0 && size >= 3)
    {
        if (first != 0 && first != 32)
            postControllerEvent (channel, first, second);
    }
    else if (type == 0x90 && size >= 3 && second > 0)
        postNoteOnEvent (channel, first, second);
    else if ((type == 0x80 || type == 0x90) && size >= 3)
        postNoteOffEvent (channel, first);
    else if (type == 0xe0 && size >= 3)
        postPitchBendEvent (channel, first | (second << 7));
}

// The host's choice of bank (or -1: the current one) and slot (or -1: the current one), from
// automation of the program parameter. On the audio side it takes its place among the host's
// events; the message thread waits for `lock`, so the choice is made when the call returns. An
// audio thread while a block plays on another keeps it for the next block, which makes it on
// the timeline: sent now, it would overtake the notes that block hands over.
void MidiCntrState::selectHostProgram (int bank, int program)
{
    if (AudioThreads::isMessageThread())
    {
        // Made here, never left pending, where the audio side could take it for the backlog.
        // What of the host's waits is older: this choice replaces it.
        const EngineLock::ScopedLockType sl (lock);
        dropWaitingHostChanges();
        const ProgramLocation to { bank >= 0 ? bank : currentBank, program >= 0 ? program : currentProgram };
        if (to.bank != currentBank || to.program != currentProgram)
            selectProgram (to.index(), true, false);
        return;
    }
    if (ownsAudioSide())
    {
        followOtherWorkers();
        const auto dueMs = ports->audioDueAt (0);
        if (! hasHostBacklog() && selectFromHost (bank, program, dueMs))
            return;
        if (hostBacklog.addSelection (bank, program, dueMs))
        {
            hostSelectionWaits = true;
            noteRequestedHostSelection (bank, program);
            return;
        }
    }
    // Made after what waits: now, when `lock` is free, on the audio side; else by the next block,
    // and what the host automates meanwhile waits behind it. What other workers automated behind
    // an earlier selection comes before this one.
    editsBehindSelection.takeEach ([this] (int id, int value) { editsBeforePendingSelection.store (id, (juce::uint8) value); });
    keepHostSelectionPending (bank, program);
    hostSelectionWaits = true;
    if (ownsAudioSide())
        applyHostChanges();
}

void MidiCntrState::keepHostSelectionPending (int bank, int program)
{
    if (bank >= 0)
        pendingHostBank = bank;
    if (program >= 0)
        pendingHostProgram = program;
}

// What the host reads back of the program parameter while its choice waits.
void MidiCntrState::noteRequestedHostSelection (int bank, int program)
{
    if (bank < 0 && program < 0)
        return;
    const auto requested = requestedHostLocation.load();
    const auto base = requested >= 0 ? ProgramLocation { requested / ProgramFormat::programsPerBank, requested % ProgramFormat::programsPerBank }
                                     : getProgramLocation();
    requestedHostLocation = ProgramLocation { bank >= 0 ? bank : base.bank, program >= 0 ? program : base.program }.index();
}

// The audio side applies what the host changed, when `lock` is free; otherwise that keeps
// waiting, and what other workers left joins the backlog. The backlog plays in its order, then
// what other workers automated before a choice kept pending (another worker's, or one the
// backlog had no room for), the choice with the next of the audio side's messages, and then what
// other workers automated behind it.
void MidiCntrState::applyHostChanges()
{
    jassert (ownsAudioSide());
    const EngineLock::ScopedTryLockType sl (lock);
    if (! sl.isLocked())
    {
        queueOtherWorkersChanges();
        return;
    }

    applyPendingEditBytes();
    if (hasHostBacklog())
        playHostBacklog();
    const auto bank = pendingHostBank.exchange (-1), program = pendingHostProgram.exchange (-1);
    editsBeforePendingSelection.takeEach ([this] (int id, int value) { applyEdit (id, value, ports->audioDueAt (0)); });
    if (bank >= 0 || program >= 0)
        selectFromHost (bank, program, ports->audioDueAt (0));
    applyEditBytesAfterBacklog();
    applyEditsBehindSelection();
    forgetHostValuesSinceAudio();
}

// Before the audio side acts on the host's behalf: what other workers left waiting (a program
// selection, the values behind it) comes first, made now or queued behind what waits.
void MidiCntrState::followOtherWorkers()
{
    if (hostSelectionWaits.load())
        applyHostChanges();
}

// While `lock` is held elsewhere: another worker's program selection, and the values automated
// behind it, join the backlog in that order, so that what the audio side sends after them waits
// behind them too.
void MidiCntrState::queueOtherWorkersChanges()
{
    // The choice is taken before what came ahead of it: a worker leaves that before it stores it.
    const auto bank = pendingHostBank.exchange (-1), program = pendingHostProgram.exchange (-1);
    editsBeforePendingSelection.takeEach ([this] (int id, int value) { keepEditBehindBacklog (id, value); });
    if (bank >= 0 || program >= 0)
    {
        if (hostBacklog.addSelection (bank, program, ports->audioDueAt (0)))
            noteRequestedHostSelection (bank, program);
        else
            keepHostSelectionPending (bank, program);
    }
    if (hasHostBacklog())
        editsBehindSelection.takeEach ([this] (int id, int value) { keepEditBehindBacklog (id, value); });
    else
        releaseEditsBehindSelection();
}

// Nothing of the host's waits any more (a choice of the message thread's replaced what waited):
// what other workers kept behind it goes their usual way now, the byte waiting for `lock` and the
// NRPN in its place in the block.
void MidiCntrState::releaseEditsBehindSelection()
{
    hostSelectionWaits = false;
    editsBehindSelection.takeEach ([this] (int id, int value) { applyEdit (id, value, ports->audioDueAt (0), EditByteStore::untilLockIsFree); });
    // As in applyEditsBehindSelection: a choice another worker kept since still waits.
    if (pendingHostBank.load() >= 0 || pendingHostProgram.load() >= 0)
        hostSelectionWaits = true;
}

// An automated value behind the backlog, in its turn; with no room there, its byte still takes
// the value after it.
void MidiCntrState::keepEditBehindBacklog (int id, int value)
{
    hostValuesSinceAudio[(size_t) id] = -1;
    valuesBehindSelection.store (id, (juce::uint8) (value & 0xFF));
    if (! hostBacklog.addEdit (id, value, ports->audioDueAt (0)))
    {
        editBytesAfterBacklog[(size_t) id] = value & 0xFF;
        hasEditBytesAfterBacklog = true;
    }
}

// Once nothing of the host's waits for `lock`: the values other workers automated behind a
// selection, now made. A value stored as this runs is taken here or by its worker (see
// keepBehindWaitingSelection).
void MidiCntrState::applyEditsBehindSelection()
{
    hostSelectionWaits = false;
    editsBehindSelection.takeEach ([this] (int id, int value) { applyEdit (id, value, ports->audioDueAt (0)); });
    // A selection another worker made since this apply took the pending one still waits: it
    // stores its choice before it says so, so one of the two stores below is the last.
    if (pendingHostBank.load() >= 0 || pendingHostProgram.load() >= 0)
        hostSelectionWaits = true;
}

void MidiCntrState::forgetHostValuesSinceAudio() noexcept
{
    if (anyHostValueSinceAudio.exchange (false))
        for (auto& value : hostValuesSinceAudio)
            value.store (-1, std::memory_order_relaxed);
}

// The newest values of the automated bytes the backlog had no room for, on the program chosen
// last. Call with `lock` held.
void MidiCntrState::applyEditBytesAfterBacklog()
{
    if (std::exchange (hasEditBytesAfterBacklog, false))
        for (int id = 0; id < ProgramFormat::recordSize; ++id)
            if (const auto value = std::exchange (editBytesAfterBacklog[(size_t) id], -1); value >= 0)
                applyEdit (id, value, ports->audioDueAt (0));
}

// With `lock` held, so every selection in it can be made. Each entry keeps its due time, moved
// later with the others as far as the wait requires.
void MidiCntrState::playHostBacklog()
{
    ports->startWaitingRun (hostBacklog.getFirstDueMs());
    hostBacklog.playAll ([this] (const HostBacklog::Entry& entry)
    {
        const auto dueMs = ports->waitingDue (entry.dueMs);
        switch (entry.kind)
        {
            case HostBacklog::Kind::midi:      actOnHostEvent (entry.data, entry.size, dueMs); break;
            case HostBacklog::Kind::clock:     ports->sendAudioAt (entry.data, entry.size, dueMs); break;
            case HostBacklog::Kind::edit:      applyEdit (entry.first, entry.second, dueMs); break;
            case HostBacklog::Kind::selection: selectFromHost (entry.first, entry.second, dueMs); break;
        }
    });
    ports->endWaitingRun();
    requestedHostLocation = -1;
}

//==============================================================================
void MidiCntrState::queueController (int channel, int controller, int value)
{
    if (channel <= 16 && juce::isPositiveAndBelow (controller, 128))
        addToHostQueue (juce::MidiMessage::controllerEvent (statusChannel (channel), controller, value & 0x7F));
}

void MidiCntrState::queueProgramChange (int channel, int program)
{
    if (channel <= 16 && juce::isPositiveAndBelow (program, 128))
        addToHostQueue (juce::MidiMessage::programChange (statusChannel (channel), program));
}

void MidiCntrState::queueNoteOn (int channel, int note, int velocity)
{
    if (channel <= 16)
        addToHostQueue (juce::MidiMessage::noteOn (statusChannel (channel), note & 0x7F,
                                                   (juce::uint8) ((velocity & 0x80) != 0 ? 127 : velocity)));
}

void MidiCntrState::queueNoteOff (int channel, int note)
{
    addToHostQueue (juce::MidiMessage::noteOff (statusChannel (channel), note & 0x7F, (juce::uint8) 0));
}

void MidiCntrState::queuePitchBend (int channel, int value14)
{
    addToHostQueue (juce::MidiMessage::pitchWheel (statusChannel (channel), value14 & 0x3FFF));
}

void MidiCntrState::queueNrpn (int channel, int numberMsb, int numberLsb, int dataMsb, int dataLsb)
{
    if (channel > 16)
        return;
    const EngineLock::ScopedLockType sl (hostQueueLock);
    const int controllers[] = { 99, 98, 6, 38 };
    const int values[] = { numberMsb, numberLsb, dataMsb, dataLsb };
    for (int i = 0; i < 4; ++i)
        addToHostQueue (juce::MidiMessage::controllerEvent (statusChannel (channel), controllers[i], values[i] & 0x7F));
}

void MidiCntrState::queueMessage (const juce::MidiMessage& message) { addToHostQueue (message); }

void MidiCntrState::clearHostQueue()
{
    const EngineLock::ScopedLockType sl (hostQueueLock);
    toHostQueue.clear();
    toHostQueueTaken = 0;
}

// Stamped with the millisecond counter. The counter passes from the largest positive stamp to
// negative ones every 24.8 days: what still waits then is restamped to now, so that the buffer,
// which orders by stamp, keeps the messages in the order they came.
void MidiCntrState::addToHostQueue (const juce::MidiMessage& message)
{
    const EngineLock::ScopedLockType sl (hostQueueLock);
    const auto nowMs = juce::Time::getMillisecondCounter();
    const auto stamp = (int) nowMs;
    dropAgedHostMessages (nowMs);

    if (! toHostQueue.isEmpty() && stamp < toHostQueue.getLastEventTime())
    {
        juce::MidiBuffer restamped;
        for (const auto event : toHostQueue)
            restamped.addEvent (event.data, event.numBytes, stamp);
        toHostQueue.swapWith (restamped);
    }
    toHostQueue.addEvent (message, stamp);
}

// Drops what has waited longer than 500 ms, judged by age rather than by the stamp's sign.
void MidiCntrState::dropAgedHostMessages (juce::uint32 nowMs)
{
    while (! toHostQueue.isEmpty())
    {
        const auto first = toHostQueue.getFirstEventTime();
        if (nowMs - (juce::uint32) first <= hostQueueAgeMs)
            return;
        const auto before = toHostQueue.getNumEvents();
        toHostQueue.clear (first, 1);
        // Those already handed to the host go first.
        toHostQueueTaken = juce::jmax (0, toHostQueueTaken - (before - toHostQueue.getNumEvents()));
    }
}
