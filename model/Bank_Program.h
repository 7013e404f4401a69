#pragma once

#include "model/ProgramFormat.h"
#include "model/PublishedRecord.h"
#include <juce_core/juce_core.h>
#include <vector>

// A named bank of 99 program records (slot i at bytes i * 1024 onwards) plus one edit buffer.
//
// Slot writes never touch bytes outside their own slot. A write to a slot 0-98 that lies past
// the end of the bank data (a bank not yet filled) first extends the data with zeros to the end
// of that slot, so the program lands in its own slot and the bank never exceeds 99 slots.
class Bank_Program
{
public:
    explicit Bank_Program (const juce::String& bankName);

    const juce::String& getName() const noexcept { return name; }
    const juce::Array<juce::uint8>& getBankData() const noexcept { return bankData; }

    juce::Array<juce::uint8> getProgram (int slot) const;
    juce::MemoryBlock getProgramBlock (int slot) const;
    void setProgram (int slot, juce::Array<juce::uint8>&& bytes);
    void setProgramFromBlock (int slot, const juce::MemoryBlock& block);
    // A slot := recordSize bytes, copied in place into a filled bank (the audio thread may call it).
    void setProgramBytes (int slot, const juce::uint8* record) noexcept { writeSlot (slot, record, ProgramFormat::recordSize); }
    void setProgramAndEditBuffer (int slot, const juce::MemoryBlock& block);
    juce::MemoryBlock storeEditBuffer (int slot);

    void setEditBuffer (juce::Array<juce::uint8>&& bytes);
    // In-place edits of a full edit buffer, which allocate nothing (the audio thread uses them).
    void setEditBufferByte (int index, juce::uint8 value) noexcept;
    // One byte of the edit buffer, 0 outside it; no copy, so the audio thread may call it.
    juce::uint8 getEditBufferByte (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, editBuffer.size()) ? editBuffer.getUnchecked (index) : (juce::uint8) 0;
    }
    void setEditBufferFromSlot (const Bank_Program& source, int slot) noexcept;
    // The edit buffer := recordSize bytes, copied in place, so the audio thread may call it.
    void setEditBufferRecord (const juce::uint8* record) noexcept;
    // One byte of the edit buffer as last written, readable on any thread without a lock.
    juce::uint8 readPublishedEditByte (int index) const noexcept { return publishedEditBuffer.get (index); }
    // One byte of a slot as last written, readable on any thread without a lock.
    juce::uint8 readPublishedSlotByte (int slot, int index) const noexcept
    {
        return isSlot (slot) ? publishedSlots[(size_t) slot].get (index) : (juce::uint8) 0;
    }
    juce::Array<juce::uint8> getEditBuffer() const;
    juce::MemoryBlock getEditBufferBlock() const;

    juce::String getEditBufferName() const;
    juce::String getProgramName (int slot) const;
    void setProgramName (int slot, const juce::String& programName);

    int getProgramCategory (int slot) const;
    void setProgramCategory (int slot, int category);
    int getEditBufferCategory() const;

    juce::String getSeqLengthTag (int slot) const;
    juce::String getEditBufferSeqLengthTag() const;
    juce::String getArpOnTag (int slot) const;
    juce::String getEditBufferArpOnTag() const;

    // The slot packed as an edit-buffer dump (1176 bytes); a slot outside 0-98 packs zeros.
    juce::Array<juce::uint8> getProgramAsSysex (int slot) const;

    // Fills slots 0, 1, ... from a run of 1178-byte program dumps; 99 dumps replace the bank,
    // dumps past the 99th are ignored, a trailing partial dump is ignored.
    void loadFromSysexBank (juce::Array<juce::uint8>&& dumps);

    void initialise (bool fromFactory);
    void loadFactoryBank (int factoryBank);

    // Bank data := bank 0-7 of a framed bank-store image; a short image changes nothing.
    void loadFromBankLibrary (int bank, const juce::MemoryBlock& image);

private:
    static bool isSlot (int slot) noexcept;
    juce::uint8* slotForWriting (int slot);
    void writeSlot (int slot, const juce::uint8* source, int size) noexcept;
    void publishEditBuffer() noexcept { publishedEditBuffer.publish (editBuffer.begin(), editBuffer.size()); }
    void publishSlot (int slot) noexcept;
    void publishBank() noexcept;

    juce::String name;
    juce::Array<juce::uint8> bankData;
    juce::Array<juce::uint8> editBuffer;
    PublishedRecord publishedEditBuffer;
    std::vector<PublishedRecord> publishedSlots;

    JUCE_LEAK_DETECTOR (Bank_Program)
};
