#pragma once

#include "engine/EngineLock.h"
#include "engine/EventCode.h"
#include "model/ExclusiveFileLock.h"
#include "model/SynthBankSet.h"
#include <juce_core/juce_core.h>

// The bank-store file of the eight banks, kept in step with the engine's banks: read at
// start-up, written a short time after the banks last changed (on a thread of its own) and at
// shut-down.
//
// Several instances share the file, so a write takes the file as it is on disk now and replaces
// only the slots this instance changed since it last read or wrote them; the other slots take
// what the file holds, in the banks too, unless they changed here meanwhile. A file that
// exists but cannot be read is never written: the banks are then the factory banks, not the
// store's, until a later read succeeds and takes over. A file too short to hold the banks is
// kept aside under a numbered name before it is replaced, once per damaged content. Every
// such event is told through getNotice, for the panel's status line, until a later write
// succeeds.
//
// The store's thread never waits for the store's lock: while another instance holds it, the
// write is tried again at each check, and told only once it has been held for lockWaitMs. Nor
// does loading wait for it. Only a caller that asks to wait does (save, and the shut-down's
// stopAndSave, which waits not at all when nothing is unsaved).
//
// The banks are read and written only under the engine's lock, and only for a copy: the files
// are read and written outside it.
class BankStore : private juce::Thread
{
public:
    static constexpr int writeDelayMs = 1000;   // after the last change
    static constexpr int retryDelayMs = 5000;   // after a failed write, and between reads of an unreadable file
    static constexpr int lockWaitMs = 3000;     // for another instance's write; then the write fails and is told

    // `post` receives EVENT_BANK_CHANGED when slots were taken from the file and
    // EVENT_STORE_NOTICE when the notice changed; it is called on the store's thread too.
    BankStore (SynthBankSet& banks, EngineLock& banksLock, std::function<void (EventCode)> post);
    ~BankStore() override;

    // Start-up: the banks := the file's, or the factory banks when it has none to give.
    void load();
    void startWriting();

    // Writes what changed now, waiting up to lockWaitMs for another instance's write. Returns
    // false when the file could not be read or written.
    bool save();
    // Shut-down: ends the delayed writes, then writes what is unsaved, waiting for another
    // instance's write until the given time (Time::getMillisecondCounterHiRes) at most.
    bool stopAndSave (double deadlineMs);

    bool banksAreFromStore() const { return fromStore; }
    juce::String getNotice() const;

private:
    void run() override;
    void checkForChanges();
    juce::MemoryBlock snapshot() const;
    bool write (const juce::MemoryBlock& ours, int lockWaitMillis);
    bool tellBusyLock();
    bool mergeInto (const juce::MemoryBlock& ours, juce::MemoryBlock& merged);
    void takeFromFile (const juce::MemoryBlock& merged, const juce::MemoryBlock& ours);
    void fillFromFactory();
    juce::String unreadableNotice() const;
    void setNotice (const juce::String& text);

    SynthBankSet& banks;
    EngineLock& banksLock;
    const std::function<void (EventCode)> post;
    const juce::File file;
    // Reading, merging and writing the file is one step among all instances, of this module and
    // of others, in this process and in others: none writes over a change it has not read.
    ExclusiveFileLock fileLock;

    juce::CriticalSection writeLock;   // the members below and fileLock; held while the file is read and written
    juce::MemoryBlock lastKnown;       // the image as this instance last read or wrote it
    juce::MemoryBlock lastSeen;        // the banks at the last check
    double nextWriteMs = 0.0;
    bool dirty = false;
    bool lockWasBusy = false;          // the last write found the store's lock held elsewhere
    double busySinceMs = 0.0;          // since when writes have found it so; 0 while they do not
    int noticesRaised = 0;             // tells a notice a write raised from an earlier one
    std::atomic<bool> fromStore { false };

    juce::CriticalSection noticeLock;
    juce::String notice;

    JUCE_DECLARE_NON_COPYABLE (BankStore)
};
