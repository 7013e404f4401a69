#include "engine/BankStore.h"
#include "model/AppDataFiles.h"
#include "model/BankLibraryImage.h"

namespace
{
constexpr int checkIntervalMs = 250;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
}

BankStore::BankStore (SynthBankSet& bankSet, EngineLock& lockOfBanks, std::function<void (EventCode)> postEvent)
    : juce::Thread ("Bank store"), banks (bankSet), banksLock (lockOfBanks), post (std::move (postEvent)),
      file (getBankLibraryFile()), fileLock (file.withFileExtension ("lock"))
{
}

BankStore::~BankStore()
{
    stopThread (10000);
}

void BankStore::load()
{
    const juce::ScopedLock wl (writeLock);
    const auto onDisk = readFileContent (file);
    const bool readable = onDisk.state != FileContent::State::unreadable;
    const bool usable = onDisk.state == FileContent::State::read && BankLibraryImage::isUsable (onDisk.data);
    if (usable)
    {
        const EngineLock::ScopedLockType sl (banksLock);
        BankLibraryImage::loadInto (banks, onDisk.data);
    }
    else
    {
        fillFromFactory();
    }

    fromStore = readable;
    lastKnown = lastSeen = snapshot();
    dirty = onDisk.state == FileContent::State::missing;   // the banks shown are in no store yet
    nextWriteMs = nowMs() + retryDelayMs;
    if (! readable)
        setNotice (unreadableNotice());
    else if (onDisk.state == FileContent::State::read && ! usable && ! write (lastKnown, 0))
    {
        // Keeps the damaged file aside and says so, now or, when another instance holds the
        // store, from the store's thread: loading does not wait for it.
        dirty = true;
        nextWriteMs = nowMs();
    }
}

void BankStore::startWriting()
{
    startThread();
}

bool BankStore::save()
{
    const juce::ScopedLock wl (writeLock);
    return write (snapshot(), lockWaitMs);
}

// The thread never waits for the lock, so it stops at once.
bool BankStore::stopAndSave (double deadlineMs)
{
    stopThread (10000);
    const juce::ScopedLock wl (writeLock);
    const auto now = snapshot();
    if (! dirty && now == lastKnown)
        return true;
    return write (now, juce::jmax (0, (int) (deadlineMs - nowMs())));
}

juce::String BankStore::getNotice() const
{
    const juce::ScopedLock sl (noticeLock);
    return notice;
}

//==============================================================================
void BankStore::run()
{
    while (! threadShouldExit())
    {
        wait (checkIntervalMs);
        if (! threadShouldExit())
            checkForChanges();
    }
}

// A write waits until the banks have not changed for writeDelayMs (a bank receive changes them
// 99 times in a row). A failed write, and a store not yet read, are tried again every
// retryDelayMs.
void BankStore::checkForChanges()
{
    const juce::ScopedLock wl (writeLock);
    const auto now = snapshot();
    if (now != lastSeen)
    {
        lastSeen = now;
        dirty = true;
        nextWriteMs = nowMs() + writeDelayMs;
        return;
    }
    if ((dirty || ! fromStore) && nowMs() >= nextWriteMs && ! write (now, 0) && ! lockWasBusy)
        nextWriteMs = nowMs() + retryDelayMs;
}

juce::MemoryBlock BankStore::snapshot() const
{
    const EngineLock::ScopedLockType sl (banksLock);
    return BankLibraryImage::build (banks);
}

// Call with writeLock held.
bool BankStore::write (const juce::MemoryBlock& ours, int lockWaitMillis)
{
    const int noticesBefore = noticesRaised;
    juce::MemoryBlock merged;
    {
        const ScopedExclusiveFileLock fl (fileLock, lockWaitMillis);
        lockWasBusy = ! fl.isHeld() && fileLock.wasBusy();
        if (! lockWasBusy)
            busySinceMs = 0.0;
        if (! fl.isHeld())
        {
            if (! lockWasBusy || lockWaitMillis > 0 || tellBusyLock())
                setNotice ("The banks could not be saved to " + file.getFullPathName()
                           + ": another instance holds the store, or its folder cannot be written.");
            return false;
        }
        if (! mergeInto (ours, merged))
            return false;
    }

    lastKnown = lastSeen = merged;
    dirty = false;
    fromStore = true;
    // What an earlier notice told (a fault, or a store kept aside) is over once a write succeeds;
    // a notice this write raised itself stays.
    if (noticesRaised == noticesBefore)
        setNotice ({});
    takeFromFile (merged, ours);  // last: what the banks show follows the store's state
    return true;
}

// A lock held elsewhere for a moment is no fault: it is told once it has been held for lockWaitMs.
bool BankStore::tellBusyLock()
{
    if (busySinceMs == 0.0)
        busySinceMs = nowMs();
    return nowMs() - busySinceMs >= lockWaitMs;
}

// merged := what the file is to hold; writes it when that differs from what it holds.
bool BankStore::mergeInto (const juce::MemoryBlock& ours, juce::MemoryBlock& merged)
{
    const auto onDisk = readFileContent (file);
    if (onDisk.state == FileContent::State::unreadable)
    {
        setNotice (unreadableNotice());
        return false;
    }

    const bool read = onDisk.state == FileContent::State::read;
    if (read && BankLibraryImage::isUsable (onDisk.data))
    {
        merged = BankLibraryImage::mergeChanges (onDisk.data, lastKnown, ours);
        if (merged == onDisk.data)
            return true;
    }
    else
    {
        if (read)
        {
            const auto copy = keepUnusableCopy (file);
            if (copy == juce::File())
            {
                setNotice ("The bank store " + file.getFileName() + " is damaged and could not be kept aside: it is left as it is, and no bank is saved.");
                return false;
            }
            setNotice ("The bank store was too short to use: it is kept as " + copy.getFileName() + ", and the banks shown are saved in its place.");
        }
        merged = ours;
    }

    if (replaceFileWithData (file, merged))
        return true;
    setNotice ("The banks could not be saved to " + file.getFullPathName() + ".");
    return false;
}

// The slots another instance wrote, which this one did not change, come into the banks.
void BankStore::takeFromFile (const juce::MemoryBlock& merged, const juce::MemoryBlock& ours)
{
    int taken;
    {
        const EngineLock::ScopedLockType sl (banksLock);
        taken = BankLibraryImage::takeSlots (banks, merged, ours);
    }
    if (taken > 0)
        post (EventCodes::EVENT_BANK_CHANGED);
}

void BankStore::fillFromFactory()
{
    const EngineLock::ScopedLockType sl (banksLock);
    for (int k = 0; k < SynthBankSet::numUserBanks; ++k)
    {
        banks[k].loadFactoryBank (k);
        banks[k + SynthBankSet::numUserBanks].loadFactoryBank (k);
    }
}

juce::String BankStore::unreadableNotice() const
{
    return "The bank store " + file.getFileName() + " cannot be read: no bank is saved until it can be read.";
}

void BankStore::setNotice (const juce::String& text)
{
    if (text.isNotEmpty())
        ++noticesRaised;
    {
        const juce::ScopedLock sl (noticeLock);
        if (notice == text)
            return;
        notice = text;
    }
    post (EventCodes::EVENT_STORE_NOTICE);
}
