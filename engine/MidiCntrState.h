#pragma once

#include "engine/AudioThreads.h"
#include "engine/EngineEventQueue.h"
#include "engine/EngineLock.h"
#include "engine/EngineListeners.h"
#include <array>
#include "engine/EventCode.h"
#include "engine/HostBacklog.h"
#include "engine/PendingEditBytes.h"
#include "engine/ValuesInFlight.h"
#include "controls/HlvResor.h"
#include "engine/BankStore.h"
#include "engine/RetryTimer.h"
#include "engine/BankTransmitter.h"
#include "engine/MIDI_PORTS_Control.h"
#include "model/HostParameterMap.h"
#include "model/NrpnAssembler.h"
#include "model/NrpnMap.h"
#include "model/ParameterTable.h"
#include "model/ProgramFormat.h"
#include "model/SettingsBlock.h"
#include "model/SysexAssembler.h"
#include "model/SynthBankSet.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A bank 0-7 and a slot 0-98 of the instrument's banks.
struct ProgramLocation
{
    int bank = 0, program = 0;
    int index() const noexcept { return bank * ProgramFormat::programsPerBank + program; }
};

// The engine that links the plug-in to the instrument. It owns the eight instrument banks, the
// host-visible Program Bank with the edit buffer, the instrument's global parameters, the
// settings block, the parameter table with its maps, the picture store, the MIDI ports, the queues
// between threads and the listener lists.
//
// Threads: the message thread (construction, panels, host state), the host's audio threads
// (AudioThreads: every worker the host plays blocks on), the MIDI input thread (everything from
// the instrument) and the MIDI output sender (inside the port layer). Every access to the banks, the Program Bank, currentBank/currentProgram, globals and
// the incoming NRPN queue holds `lock`, which is re-entrant; the panel listener lists, the
// to-host queue and the running NRPN cache have locks of their own that are held only for short
// copies. The audio thread never waits for a lock another thread may hold: what needs `lock` or
// the to-host queue waits for a block where it is free (applyHostChanges), what the host reads
// is published where it needs no lock (the edit buffer's published bytes, the location), and
// event codes go through a queue that never blocks.
class MidiCntrState : public juce::MidiInputCallback,
                      public juce::ChangeBroadcaster
{
public:
    static constexpr int numProgramLocations = SynthBankSet::numBanks * ProgramFormat::programsPerBank;
    static constexpr int globalsSize = 100;
    static constexpr int noHostMidiChannel = 65535;

    MidiCntrState();
    ~MidiCntrState() override;

    // Program locations: n in 0-791 is bank n / 99, slot n % 99. A negative index takes bank
    // and slot as given; an index beyond the banks changes nothing. This is the plug-in's own
    // choice (the host's, the panel's): a choice of the instrument's that arrived before it gives
    // way to it (followDeviceSelection).
    void setProgramLocation (int index, int bank = 0, int slot = 0);

    // Event codes and listeners. Posting never waits and never allocates; codes are kept only
    // while a panel is registered, and the panel takes them on the message thread.
    void postEvent (EventCode code);
    void postCommand (EventCode code);
    void postKeyCommand (int command, int digit);
    void postNoteOffEvent (int channel, int note);
    void postNoteOnEvent (int channel, int note, int velocity);
    void postControllerEvent (int channel, int controller, int value);
    void postPitchBendEvent (int channel, int value14);
    juce::Array<EventCode> takeEvents();  // every waiting code, in order (message thread)
    // True once after codes were lost to a full queue: the panel then refreshes from the engine.
    bool wereEventsLost() { return eventQueue.wasAnyLost(); }

    void addListener (MidiCntrStateListener* listener);
    void removeListener (MidiCntrStateListener* listener);
    void addStateListener (stateListener* listener);
    void removeStateListener (stateListener* listener);
    void addCableListener (CableListener* listener);
    void removeCableListener (CableListener* listener);
    void broadcastParameterChange (int parameterId, int value);

    // Settings file and bank store.
    void resetSettings();
    void loadSaveSettings (int mode);  // 0 load, 1 save
    int getSettingsInt (int position) const { return settingsBlock.getInt (position); }
    void setSettingsInt (int position, int value) { settingsBlock.setInt (position, value); }
    void setSettingsByte (int position, juce::uint8 value) { settingsBlock.setByte (position, value); }
    juce::MemoryBlock buildBankLibraryImage() const;
    // Writes the banks' changes to the bank store now (it is also written a moment after they
    // change, and at shut-down); false when the store could not be read or written.
    bool saveBankLibrary() { return bankStore.save(); }
    // What the panel's status line should tell of the bank store; empty while all is well.
    juce::String getStoreNotice() const { return bankStore.getNotice(); }
    // "Could not save" and the settings or port file whose last save failed, for the MIDI settings
    // overlay's status line; empty once every such file's last save succeeded. Any thread.
    juce::String getSaveFailureNotice() const;

    // MIDI ports and the port-settings file.
    void openPorts();
    void initPortSettings (int mode);  // 0 load, 1 save
    void loadPortSettings();
    void savePortSettings();
    void noteSaveResult (const juce::File& file, bool saved);
    int findInputPort (const juce::String& name) const { return ports->findPort (name, true); }
    int findOutputPort (const juce::String& name) const { return ports->findPort (name, false); }
    void selectInputPort (int number);   // 0 none, n the n-th input name
    void selectOutputPort (int number);

    // The instrument's MIDI channel: a menu of "Channel 1" to "Channel 16" at attachTo; a choice
    // becomes midiChannel and settings byte 6, then onChosen runs (a dismissed menu does nothing).
    void showChannelMenu (juce::Component* attachTo, std::function<void()> onChosen = nullptr);

    // Latency of sends to the instrument, per sample-rate index.
    void storeSyncSettings (int range, const juce::Array<int>& delays);
    void loadSyncSettings();
    int getLatencyMs (int index) const;

    // Editor size and layout.
    float getPanelScaleSetting() const;
    void setPanelScaleSetting (float scale);
    int getEditorHeightSetting() const;
    int getEditorWidthSetting() const;
    int getKeyboardStripHeight() const { return 172; }
    int getPanelHeight() const { return getEditorHeightSetting() + 18; }
    bool isCompactLayout() const { return getLayoutByte() != 0; }
    bool isWideLayout() const { return getLayoutByte() == 0; }
    int getPanelMaxHeight() const { return isWideLayout() ? 710 : 730; }
    int getTabBarHeight() const { return isWideLayout() ? 54 : 24; }
    int getMaxEditorHeight() const { return isWideLayout() ? 882 : 902; }
    int getMaxEditorWidth() const { return isWideLayout() ? 2426 : 1190; }
    int getMinEditorHeight() const { return 298; }
    int getMinEditorWidth() const { return 454; }

    // Identifying the instrument.
    void sendIdentityRequest();

    // System exclusive: requests, dumps and bank transfers.
    static constexpr int DUMP_REQUEST_PROGRAM = 5, DUMP_REQUEST_EDIT_BUFFER = 6, DUMP_REQUEST_GLOBALS = 14, DUMP_REQUEST_NONE = 100;
    static constexpr int TRANSFER_NONE = -1, TRANSFER_RECEIVE_BANK = 0, TRANSFER_RECEIVE_ALL = 7,
                         TRANSFER_TRANSMIT_BANK = 100, TRANSFER_TRANSMIT_ALL = 107;
    static constexpr int lastUserBank = SynthBankSet::numUserBanks - 1;
    void sendDumpRequest (int type, int bank, int program);
    // Receives (0: one bank, 7: the user banks from `bank` on) walk the bank by requests;
    // transmits (100: one bank, 107: the user banks from `bank` on) send paced program dumps.
    // Both report EVENT_TRANSFER_PROGRESS per program and end with EVENT_BANK_CHANGED and
    // EVENT_TRANSFER_DONE; the panel then calls endTransfer, which also cancels. A transmit that
    // stops at a dump the output did not deliver ends with transferFailed instead.
    void startTransfer (int op, int bank);
    void endTransfer();
    void storeProgramData (bool toBank, int bank, int slot, const juce::MemoryBlock& record);

    // NRPN, controllers, notes and program selection.
    // A value of the host's (hostValue), in its place among the host's playing, or the panel's,
    // at once.
    void sendParameterNrpn (int id, int value, bool hostValue);
    // Host automation. A program byte is in the edit buffer when the call returns: the message
    // thread waits for `lock`; every other host thread is an audio thread (AudioThreads), which
    // never waits and leaves the byte to the next block while `lock` is held.
    void setParameter (int id, int value);
    // The host's automated bytes that wait for the next block, with `lock` held: applied by
    // whatever reads the edit buffer whole (saves, writes, comparisons) and dropped by whatever
    // replaces it, so both follow the order of the host's calls.
    void applyPendingEditBytes() { pendingEditBytes.applyTo (programBank); }
    void dropPendingEditBytes() { pendingEditBytes.drop(); }
    // The host replaces the edit buffer itself (a state restore, its program chosen): every
    // automated byte and program choice of the host's that still waits belonged to what it
    // replaces, and is dropped; the notes that wait with them still play. Any thread but the
    // audio side's, with `lock` held.
    void dropWaitingHostChanges();
    void setSliderValue (int id, int value);
    void sendSliderController (int channel, int id, int value, bool toDevice, bool toCable);
    void sendNrpnToDevice (int nrpn, int value);
    void sendPitchBend (int channel, int value14);
    void selectProgram (int index, bool toDevice, bool toHost);
    // A choice of the instrument's, arrived at arrivalMs (on the output's clock).
    void selectProgramFromDevice (int bank, int program, double arrivalMs);
    ProgramLocation getProgramLocation() const;  // any thread, no lock
    // An edit-buffer byte or, for PARAM_PROGRAM_NUMBER, the location's index, including what the
    // host chose that is not yet applied. Takes no lock, so the audio thread may call it.
    int readWithoutWaiting (int id) const;
    // The processor's drain of completed incoming NRPNs (entries as IncomingNrpn packs them).
    juce::Array<int> takeIncomingNrpns();

    // Host MIDI (audio thread, inside the ports' audio block) and the to-host queue, stamped in
    // milliseconds.
    void beforeAudioBlock();
    // Where the host's playing stops reaching the instrument (the first bypassed block, the start
    // of an offline render), the instrument is left at rest, after everything the audio side
    // handed over before, and nothing that waited behind a program selection plays it afterwards.
    // Audio side.
    void endHostPlaying();
    void setRenderingOffline (bool offline);
    void processHostMidi (juce::MidiBuffer& midi, const juce::MidiBuffer& clock, int numSamples, int rate);
    // The clock of a block that plays no host MIDI (the transport's Stop as the way ends).
    void playClock (const juce::MidiBuffer& clock);
    bool isHostMessageForwardable (const juce::uint8* data, int size) const;
    void handleHostMessage (const juce::uint8* data, int size);
    void queueController (int channel, int controller, int value);
    void queueProgramChange (int channel, int program);
    void queueNoteOn (int channel, int note, int velocity);
    void queueNoteOff (int channel, int note);
    void queuePitchBend (int channel, int value14);
    void queueNrpn (int channel, int numberMsb, int numberLsb, int dataMsb, int dataLsb);
    void queueMessage (const juce::MidiMessage& message);
    void clearHostQueue();

    // Notes played on the on-screen and computer keyboards, sent at once.
    void sendNoteOnToDevice (int channel, int note, int velocity);
    void sendNoteOffToDevice (int channel, int note);

    // MIDI input (MIDI input thread).
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage (juce::MidiInput* source, const juce::uint8* data, int numBytes, double timestamp) override;
    void handleSysex (juce::Array<juce::uint8> message);
    void handleProgramDump (const juce::Array<juce::uint8>& message);
    void handleController (const juce::MidiMessage& message);
    bool isDeviceMessageForwardable (const juce::MidiMessage& message);

    juce::Array<CableListener*> cableListeners;
    juce::Array<stateListener*> stateListeners;
    juce::Array<int> incomingNrpnQueue;
    juce::MemoryBlock globals { (size_t) globalsSize, true };
    std::unique_ptr<MIDI_PORTS_Control> ports;
    juce::StringArray portSettings;
    juce::Rectangle<int> displayArea;
    std::atomic<int> stripSent1 { 0 }, stripSentPress { 0 }, stripSent2 { 0 };
    std::atomic<int> latch1Value { 0 }, latch2Value { 0 };
    std::atomic<int> slider1Value { 0 }, sliderPressValue { 0 }, slider2Value { 0 };
    HlvResor pictures;
    EngineEventQueue eventQueue;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> bufferRange { 0 };
    juce::Array<int> latencyDelaysMs;
    std::atomic<int> sampleRateIndex { 0 };
    bool settingsWereReset = false;
    std::atomic<bool> clockEnabled { false };
    std::atomic<int> midiChannel { 1 };
    std::atomic<int> hostMidiChannel { noHostMidiChannel };
    std::atomic<bool> thruInToHost { false }, thruHostToOut { true }, programChangeAutomation { false };
    std::atomic<bool> transferBusy { false }, transferReceiving { false };
    std::atomic<bool> transferFinished { false };  // EVENT_TRANSFER_DONE was posted since the start
    std::atomic<EventCode> transferFailure { 0 };   // the transferFailed code posted since the start; 0: none
    std::atomic<int> transferOp { -1 };
    std::atomic<int> hostProgram { -1 };
    int keyOctave = 2;
    int keyVelocity = 100;
    SettingsBlock settingsBlock;
    juce::CriticalSection unsavedFilesLock;
    juce::StringArray unsavedFiles;  // full paths of the settings and port files whose last save failed
    // A settings save that found the file's lock held by another instance is tried again later.
    RetryTimer settingsSaveRetry { [this] { loadSaveSettings (1); } };
    const ParameterTable parameterTable;
    const HostParameterMap hostParameterMap { parameterTable };
    const NrpnMap nrpnMap;
    int currentBank = 0, currentProgram = 0;
    NrpnAssembler incomingNrpn;  // MIDI input thread only
    SynthBankSet banks;
    Bank_Program programBank { "Program Bank" };
    std::atomic<bool> connectionCheck { false }, instrumentOnline { false };
    // Stored in settings bytes 0 and 1 when the instrument answers a connection check: the
    // maker and device bytes of the instrument that was found.
    static constexpr juce::uint8 connectionCheckByte0 = 0x01, connectionCheckByte1 = 0x2C;
    // What the editor's panels keep in the engine, so that a later editor of the same engine
    // knows it (message thread only).
    float uiScale = 1.0f;             // main panel width / stored editor width
    bool panelConstructed = false;    // a main panel of this engine was completed
    bool aboutShownOnce = false;      // the opening about box was shown
    bool transferTimerRunning = false;
    bool useLoadedData = false;       // bank-view clicks load the local program instead of selecting it
    int syncMode = 0;
    // Global-parameter dumps received so far, and how many global bytes the last one held:
    // a check of the globals judges only bytes that arrived.
    std::atomic<int> globalDumpCount { 0 }, globalDumpSize { 0 };
    SysexAssembler sysexBuffer;  // MIDI input thread only
    EngineLock lock;
    juce::CriticalSection eventLock;  // the panel listener lists only
    EngineLock hostQueueLock;         // toHostQueue only; the audio thread only tries it
    juce::MidiBuffer toHostQueue;
    juce::Array<MidiCntrStateListener*> midiCntrStateListeners;
    BankTransmitter bankTransmitter { *this };
    BankStore bankStore { banks, lock, [this] (EventCode code) { postEvent (code); } };

private:
    void initialise();
    void fillBanks();
    void saveSettings (double lockDeadlineMs);
    void assembleSysex (const juce::uint8* data, int size);
    void storeGlobals (const juce::uint8* data, int size);
    void goOnline();
    void continueBankReceive (int bank, int program);
    void loadEditBufferFromSlot();
    void placeProgramLocation (int index, int bank = 0, int slot = 0);
    void followDeviceSelection (int index, double arrivalMs);
    void tellHostOfProgram (int bank, int program);
    void keepValuesInFlight();
    // Under `lock`: when the plug-in last chose a location, or the time its choice is due on the
    // instrument when later. A choice of the instrument's that arrived before this is older: the
    // instrument takes the plug-in's after its own.
    double ownChoiceMs = 0.0;
    void selectPort (bool isInput, int number);
    void publishLatencies();
    void selectHostProgram (int bank, int program);
    void applyHostChanges();
    void applyEditBytesAfterBacklog();
    enum class EditByteStore { editBuffer, untilLockIsFree };
    void applyEdit (int id, int value, double dueMs, EditByteStore store = EditByteStore::editBuffer);
    void automateEditByte (int id, int value);
    bool keepBehindWaitingSelection (int id, int value);
    void keepEditBehindBacklog (int id, int value);
    void followOtherWorkers();
    void queueOtherWorkersChanges();
    void releaseEditsBehindSelection();
    void applyEditsBehindSelection();
    void storeEditByteFromHost (int id, int value);
    void sendAudioParameterNrpn (int id, int value, double dueMs);
    void playHostEvent (const juce::uint8* data, int size, int samplePosition);
    void playClockEvent (const juce::uint8* data, int size, int samplePosition);
    bool actOnHostEvent (const juce::uint8* data, int size, double dueMs);
    bool selectFromHost (int bank, int program, double dueMs);
    void noteRequestedHostSelection (int bank, int program);
    void keepHostSelectionPending (int bank, int program);
    void playHostBacklog();
    void dropHostChangesReplaced();
    bool hasHostBacklog();
    void fillHostBuffer (juce::MidiBuffer& midi, int numSamples, int roomBytes);
    void addToHostQueue (const juce::MidiMessage& message);
    void dropAgedHostMessages (juce::uint32 nowMs);
    void handleChannelMessage (const juce::MidiMessage& message);
    void queueIncomingNrpn (int nrpn, int value);
    // The parameter of the NRPN each producing side sent last (-1: none or given up).
    int audioLastNrpnParam = -1;  // the audio side's
    int otherLastNrpnParam = -1;  // under otherNrpnLock, which the audio thread never takes
    juce::SpinLock otherNrpnLock;
    std::array<std::atomic<int>, 7> latencyByIndexMs {};
    // The host's program choice that the audio thread could not make at once because another
    // thread held `lock` (-1: nothing waits).
    std::atomic<int> pendingHostBank { -1 }, pendingHostProgram { -1 };
    // What the host sent on the audio thread behind a selection that waits, and the location it
    // asked for meanwhile (-1: none), which the host reads back.
    HostBacklog hostBacklog;
    // The newest automated value of each edit-buffer byte the backlog had no room for (-1: none),
    // applied after it. Audio thread only.
    std::array<int, ProgramFormat::recordSize> editBytesAfterBacklog = makeNoEditBytes();
    bool hasEditBytesAfterBacklog = false;
    static std::array<int, ProgramFormat::recordSize> makeNoEditBytes() { std::array<int, ProgramFormat::recordSize> bytes; bytes.fill (-1); return bytes; }
    // The host's value of each byte set from another thread since the audio side last automated
    // it (-1: none). It is newer than what waits for that byte (in the backlog or beside it),
    // which takes it when applied: the host's latest value stays, in the plug-in and on the
    // instrument. Written with `lock` held or by the audio side; emptied when nothing waits.
    std::array<std::atomic<int>, ProgramFormat::recordSize> hostValuesSinceAudio;
    std::atomic<bool> anyHostValueSinceAudio { true };
    void forgetHostValuesSinceAudio() noexcept;
    std::atomic<int> requestedHostLocation { -1 };
    // A program selection of the host's waits for `lock` (in the backlog, or kept pending by a
    // worker while another played a block): every value the host automates after it waits behind
    // it, on whichever worker. A worker that finds the audio side taken leaves its value in
    // editsBehindSelection for the audio side; valuesBehindSelection holds what the host reads
    // back of every value that waits so, until it is applied or dropped.
    std::atomic<bool> hostSelectionWaits { false };
    PendingEditBytes editsBehindSelection, valuesBehindSelection;
    // Of editsBehindSelection, what was automated before a choice a worker kept pending since: it
    // is made before that choice.
    PendingEditBytes editsBeforePendingSelection;
    // How often the host replaced the edit buffer, and how many of those the audio side has
    // followed (dropHostChangesReplaced).
    std::atomic<juce::uint32> hostReplaces { 0 };
    juce::uint32 hostReplacesFollowed = 0;
    int toHostQueueTaken = 0;  // under hostQueueLock: the first events of toHostQueue the host has had
    PendingEditBytes pendingEditBytes;
    ValuesInFlight valuesInFlight;  // what of the edit buffer the instrument has not had yet
    void countPanels();
    std::atomic<int> numPanels { 0 };  // registered panel listeners, read by every poster
    std::atomic<int> locationIndex { 0 };  // currentBank * 99 + currentProgram, as last set
    bool isAudioThread() const noexcept { return AudioThreads::isAudioThread(); }
    // The audio side's state (hostBacklog, audioLastNrpnParam, the ports' timeline) is this
    // thread's now: see MIDI_PORTS_Control::audioSide.
    bool ownsAudioSide() const noexcept { return ports->ownsAudioSide(); }
    int getLayoutByte() const { return settingsBlock.getByte (SettingsBlock::layoutMode); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiCntrState)
};
