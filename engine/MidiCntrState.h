#pragma once

#include "engine/host/AudioThreads.h"
#include "engine/EngineEventQueue.h"
#include "engine/EngineLock.h"
#include "engine/EngineListeners.h"
#include <array>
#include "engine/EventCode.h"
#include "engine/state/EditStateLog.h"
#include "engine/state/InstrumentSendTimes.h"
#include "engine/way/WayToTheInstrument.h"
#include "controls/HlvResor.h"
#include "engine/BankStore.h"
#include "engine/RetryTimer.h"
#include "engine/BankTransmitter.h"
#include "engine/ports/MIDI_PORTS_Control.h"
#include "model/HostParameterMap.h"
#include "model/InstrumentSysex.h"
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
// the instrument) and the MIDI output's delivering thread. Every change that reaches the
// instrument, or its edit buffer and location in the plug-in, goes the one ordered way
// (WayToTheInstrument), whichever thread makes it; the plug-in's side of it waits in the edit
// state log (EditStateLog) for `lock`, whose every holder takes what waits first (rule 4). Every
// access to the banks, the Program Bank, currentBank/currentProgram and globals holds `lock`,
// which is re-entrant; the panel listener lists, the to-host queue and the incoming NRPN queue
// have locks of their own that are held only for short copies. The audio thread never waits for
// a lock another thread may hold: it only tries `lock` (once a block, to take what waits), and
// what the host reads is published where it needs no lock (readBack).
class MidiCntrState : public juce::MidiInputCallback,
                      public juce::ChangeBroadcaster,
                      private WayToTheInstrument::Listener
{
public:
    static constexpr int numProgramLocations = SynthBankSet::numBanks * ProgramFormat::programsPerBank;
    static constexpr int globalsSize = 100;
    static constexpr int noHostMidiChannel = 65535;

    MidiCntrState();
    ~MidiCntrState() override;

    // Program locations: n in 0-791 is bank n / 99, slot n % 99. A negative index takes bank
    // and slot as given; an index beyond the banks changes nothing. The panel's choice of a
    // location without loading it (after a program was written to a slot, say); nothing is sent.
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

    // The host's automation: a program byte, the program number (a choice of program with
    // program-change automation), a slider or a latch. It takes its place on the way to the
    // instrument and reads back as set when the call returns (readBack); the message thread's
    // call returns once the plug-in holds it.
    void setParameter (int id, int value);
    // The panel's edit of a program byte: in the edit buffer when the call returns, and sent to
    // the instrument at once when `sends` (message thread).
    void takePanelValue (int id, int value, bool sends);
    // The edit buffer replaced by a record the host or the panel gives it; nothing is sent.
    void replaceEditBuffer (const juce::uint8* record);
    void setSliderValue (int id, int value);
    void sendSliderController (int channel, int id, int value, bool toDevice, bool toCable);
    void sendNrpnToDevice (int nrpn, int value);
    void sendPitchBend (int channel, int value14);
    // The panel's choice of a program: made at once, sent to the instrument (toDevice) and told
    // to the host (toHost).
    void selectProgram (int index, bool toDevice, bool toHost);
    // A choice of the instrument's, sent when `sent` says (on the output's clock): bank or program
    // -1 stays as it is; evenIfCurrent reloads the program in use.
    void selectProgramFromDevice (int bank, int program, InstrumentSendTimes::Dating sent, bool evenIfCurrent = false);
    // How the way sends the plug-in's own again where a report of the instrument's crossed it.
    Change::Resending resending() const;
    ProgramLocation getProgramLocation() const;  // as taken so far; any thread, no lock
    // An edit-buffer byte or, for PARAM_PROGRAM_NUMBER, the location's index, with everything
    // taken over it that the plug-in does not hold yet (rule 4c). Any thread, no lock.
    int readBack (int id) const;
    // The same without what the host set and the way has not placed yet.
    int readBackPlaced (int id) const;
    // The processor's drain of the instrument's knobs taken (entries as IncomingNrpn packs them),
    // to tell the host.
    juce::Array<int> takeIncomingNrpns();

    // The host's block (its audio thread): clock and MIDI on the way to the instrument, then the
    // instrument's answer to the host, spread over the block by its stamps. Takes what waits in
    // the edit state log when `lock` is free.
    void playBlock (const Change::Block& block, juce::MidiBuffer& midi, const juce::MidiBuffer& clock);
    // The clock of a block that plays no host MIDI and hands the host nothing (the transport's
    // Stop as the way ends).
    void playClock (const Change::Block& block, const juce::MidiBuffer& clock);
    // Where the host's way to the instrument ends (bypass, an offline render, the audio stopped),
    // the instrument is left at rest after everything the host sent before (rule 3).
    void endHostWay();
    // The host prepares to play: the next block starts the timeline afresh.
    void startHostTimelineAfresh();
    // The host renders offline, or plays in real time again.
    void hostRenders (bool offline);
    // "THRU: Host -> MIDI Out Port": unticked, the host's way to the instrument ends (rule 3).
    void setThruHostToOut (bool on);
    // Notes, controllers and pitch bend of the host's become event codes for the panel.
    void handleHostMessage (const juce::uint8* data, int size);
    void queueController (int channel, int controller, int value);
    void queueProgramChange (int channel, int program);
    void queueNoteOn (int channel, int note, int velocity);
    void queueNoteOff (int channel, int note);
    void queuePitchBend (int channel, int value14);
    void queueNrpn (int channel, int numberMsb, int numberLsb, int dataMsb, int dataLsb);
    void queueMessage (const juce::MidiMessage& message);
    void clearHostQueue();

    // A system-exclusive message sent at once; tracked, with the ticket to ask what became of it
    // (MidiOutputSender::noTicket when it was not handed over).
    MidiOutputSender::Ticket sendSysex (const juce::MemoryBlock& message, bool tracked = false);
    MidiOutputSender& getOutput() noexcept { return way.getOutput(); }
    // The clock the way's changes are stamped with when taken (a test's probe may set it).
    double nowMs() const noexcept;
    void setProbe (WayToTheInstrument::Probe* probe) noexcept { way.setProbe (probe); }
    // Messages given up on the way to the instrument since the engine was made.
    juce::uint64 getMessagesGivenUp() const noexcept { return way.getGivenUp(); }

    // Notes played on the on-screen and computer keyboards, and the wheels, sent at once.
    void sendNoteOnToDevice (int channel, int note, int velocity);
    void sendNoteOffToDevice (int channel, int note);
    void sendControllerToDevice (int channel, int controller, int value);

    // MIDI input (MIDI input thread).
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage (juce::MidiInput* source, const juce::uint8* data, int numBytes, double timestamp) override;
    void handleSysex (juce::Array<juce::uint8> message, double arrivalMs);
    void handleProgramDump (const juce::Array<juce::uint8>& message, double arrivalMs);
    void handleController (const juce::MidiMessage& message);
    bool isDeviceMessageForwardable (const juce::MidiMessage& message);

    juce::Array<CableListener*> cableListeners;
    juce::Array<stateListener*> stateListeners;
    juce::Array<int> incomingNrpnQueue;  // under incomingLock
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
    std::atomic<bool> thruInToHost { false }, thruHostToOut { true }, programChangeAutomation { false };  // thruHostToOut: see setThruHostToOut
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
    void assembleSysex (const juce::uint8* data, int size, double arrivalMs);
    void storeGlobals (const juce::uint8* data, int size);
    void goOnline();
    void continueBankReceive (int bank, int program);
    void placeProgramLocation (int index, int bank = 0, int slot = 0);
    void tellHostOfProgram (int bank, int program);
    void selectPort (bool isInput, int number);
    void publishLatencies();
    void fillHostBuffer (juce::MidiBuffer& midi, int numSamples, int roomBytes);
    void addToHostQueue (const juce::MidiMessage& message);
    void dropAgedHostMessages (juce::uint32 nowMs);
    void handleChannelMessage (const juce::MidiMessage& message);
    void queueIncomingNrpn (int parameter, int value);
    void sendAtOnce (const juce::MidiMessage& message);
    int channel() const noexcept { return juce::jlimit (1, 16, midiChannel.load()); }
    int latencyNow() const noexcept { return getLatencyMs (sampleRateIndex); }

    // Rule 4: whoever takes `lock` first, and whoever lets go of it last, takes what waits in the
    // edit state log, in order.
    static void takeWaitingChanges (void* engine);
    void applyBarrier (const EditStateLog::Barrier& barrier, const juce::uint8* record);
    void applyValue (int id, juce::uint8 value);
    // The calling thread (not an audio thread) takes what waits now, waiting for `lock`; or, any
    // thread, only when `lock` is free (else its holder takes it as it lets go).
    void takeWaitingNow();
    void takeWaitingIfFree();
    // Any thread, an audio thread too where the host's call must find its change in the state
    // (a restore): waits for `lock`.
    void takeWaitingWithTheLock();

    void hostMessagePlayed (const juce::uint8* data, int size) override { handleHostMessage (data, size); }
    juce::uint8 editByteHeld (int id) const override { return (juce::uint8) readBackPlaced (id); }
    // Reads a bank slot's byte (bank, program, byte) without a lock.
    auto publishedSlots() const
    {
        return [this] (int bank, int program, int byte) { return (int) banks[bank].readPublishedSlotByte (program, byte); };
    }

    std::array<std::atomic<int>, 7> latencyByIndexMs {};
    int toHostQueueTaken = 0;  // under hostQueueLock: the first events of toHostQueue the host has had
    juce::SpinLock incomingLock;  // incomingNrpnQueue only
    // MIDI input thread only: when the message in hand was sent, and the NRPN arriving (dated by
    // its first controller).
    InstrumentSendTimes sendTimes;
    InstrumentSendTimes::Dating sent, incomingNrpnSent;
    void countPanels();
    std::atomic<int> numPanels { 0 };  // registered panel listeners, read by every poster
    std::atomic<int> locationIndex { 0 };  // currentBank * 99 + currentProgram, as last set
    int getLayoutByte() const { return settingsBlock.getByte (SettingsBlock::layoutMode); }

    // Declared last: made after everything they use, and gone first.
    EditStateLog stateLog;
    WayToTheInstrument way { stateLog, nrpnMap, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiCntrState)
};
