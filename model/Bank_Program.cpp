/*
 * Keeps a bank of program records and an edit buffer, and mirrors both into published records that
 * other threads read without a lock. Each change therefore ends by publishing what it touched: a
 * byte, a slot, the edit buffer or the whole bank. Slot writes pass through slotForWriting, which
 * grows the data when needed, and reads treat bytes past the end as zero. Slots and edit buffer
 * are independent until a method copies one to the other.
 */
#include "model/Bank_Program.h"
#include "model/BankFolder.h"
#include "model/DSI_Program.h"
#include "model/ProgramCodec.h"
#include "model/ProgramFormat.h"

using namespace ProgramFormat;

namespace
{
    int byteAt (const juce::Array<juce::uint8>& bytes, int index) noexcept
    {
        return juce::isPositiveAndBelow (index, bytes.size()) ? bytes.getUnchecked (index) : 0;
    }

    int slotByte (const juce::Array<juce::uint8>& bank, int slot, int offset) noexcept
    {
        return byteAt (bank, slot * recordSize + offset);
    }

    // The 16 name characters from a start byte; a zero byte or one past the end adds nothing.
    juce::String nameAt (const juce::Array<juce::uint8>& bytes, int start)
    {
        // The extra element stays zero and ends the string even when all 16 characters are used.
        // Zero bytes are skipped and do not end the name: 'A', 0, 'B' reads as "AB".
        juce::juce_wchar characters[nameLength + 1] = {};
        int count = 0;
        for (int i = 0; i < nameLength; ++i)
            if (const auto byte = byteAt (bytes, start + i); byte != 0)
                characters[count++] = (juce::juce_wchar) byte;

        return juce::String (juce::CharPointer_UTF32 (characters));
    }

    // Blanks, tabs and line breaks: a fixed set, so names trim alike whatever the C locale.
    bool isWhitespace (juce::juce_wchar character) noexcept
    {
        return character == ' ' || (character >= '\t' && character <= '\r');
    }

    juce::String withoutTrailingWhitespace (const juce::String& text)
    {
        // Leading blanks stay; a name made only of blanks becomes empty.
        int end = text.length();
        while (end > 0 && isWhitespace (text[end - 1]))
            --end;
        return text.substring (0, end);
    }

    juce::String seqLengthTag (int seqLength)
    {
        switch (seqLength)
        {
            case 0: return "S-16";
            case 1: return "S-32";
            // Other stored lengths have no tag.
            default: return {};
        }
    }

    juce::String arpOnTag (int arpOn)
    {
        return arpOn != 0 ? "(A)" : juce::String();
    }

    juce::Array<juce::uint8> recordFromBlock (const juce::MemoryBlock& block)
    {
        juce::Array<juce::uint8> record;
        // The added bytes are zero, so a short block gives a zero-padded record; a longer one is
        // cut.
        record.resize (recordSize);
        if (! block.isEmpty())
            std::memcpy (record.getRawDataPointer(), block.getData(), juce::jmin (block.getSize(), (size_t) recordSize));
        return record;
    }

    juce::MemoryBlock toBlock (const juce::Array<juce::uint8>& bytes)
    {
        return { bytes.begin(), (size_t) bytes.size() };
    }
}

// The published slots get their full count here and are never resized, so publishSlot can index
// them directly. The bank data and the edit buffer start empty.
Bank_Program::Bank_Program (const juce::String& bankName)
    : name (bankName), publishedSlots ((size_t) programsPerBank)
{
}

void Bank_Program::publishSlot (int slot) noexcept
{
    // Clamped at both ends because the bank may be partly filled: with 1500 bytes of data, slot 0
    // has 1024, slot 1 has 476, and slot 2, at -548, has 0.
    const int available = juce::jlimit (0, recordSize, bankData.size() - slot * recordSize);
    publishedSlots[(size_t) slot].publish (available > 0 ? bankData.begin() + slot * recordSize : nullptr, available);
}

void Bank_Program::publishBank() noexcept
{
    for (int slot = 0; slot < programsPerBank; ++slot)
        publishSlot (slot);
}

bool Bank_Program::isSlot (int slot) noexcept
{
    return juce::isPositiveAndBelow (slot, programsPerBank);
}

// The caller must have checked the slot. Asking for slot 2 of an empty bank grows it to 3072
// bytes. The pointer holds only until the data is next resized, and the caller must publish the
// slot after writing.
juce::uint8* Bank_Program::slotForWriting (int slot)
{
    const int slotEnd = (slot + 1) * recordSize;
    if (bankData.size() < slotEnd)
        bankData.resize (slotEnd);
    return bankData.getRawDataPointer() + slot * recordSize;
}

void Bank_Program::writeSlot (int slot, const juce::uint8* source, int size) noexcept
{
    if (! isSlot (slot) || size <= 0)
        return;
    // A source shorter than a record leaves the rest of the slot as it was. It must not point into
    // bankData, which slotForWriting may move.
    std::memcpy (slotForWriting (slot), source, (size_t) juce::jmin (size, recordSize));
    publishSlot (slot);
}

juce::Array<juce::uint8> Bank_Program::getProgram (int slot) const
{
    // A negative slot reads as slot 0 here, while getProgramBlock gives zeros for it. A slot above
    // 98, or one the data does not fully cover, gives an empty array.
    slot = juce::jmax (0, slot);
    if (! isSlot (slot) || bankData.size() < (slot + 1) * recordSize)
        return {};
    return { bankData.begin() + slot * recordSize, recordSize };
}

juce::MemoryBlock Bank_Program::getProgramBlock (int slot) const
{
    juce::MemoryBlock block ((size_t) recordSize, true);
    if (isSlot (slot))
    {
        // Negative when the slot starts past the end of the data; the block then stays all zeros.
        const int available = juce::jmin (recordSize, bankData.size() - slot * recordSize);
        if (available > 0)
            block.copyFrom (bankData.begin() + slot * recordSize, 0, (size_t) available);
    }
    return block;
}

void Bank_Program::setProgram (int slot, juce::Array<juce::uint8>&& bytes)
{
    const auto source = std::move (bytes);
    writeSlot (slot, source.begin(), source.size());
}

void Bank_Program::setProgramFromBlock (int slot, const juce::MemoryBlock& block)
{
    // The size is capped before the conversion to int, so a huge block cannot turn into a negative
    // size.
    writeSlot (slot, static_cast<const juce::uint8*> (block.getData()), (int) juce::jmin (block.getSize(), (size_t) recordSize));
}

void Bank_Program::setProgramAndEditBuffer (int slot, const juce::MemoryBlock& block)
{
    if (! isSlot (slot))
        return;

    // The slot is written from the padded edit buffer, so both hold the same 1024 bytes. A short
    // block thus clears the slot's tail, unlike in setProgramFromBlock.
    editBuffer = recordFromBlock (block);
    publishEditBuffer();
    writeSlot (slot, editBuffer.begin(), recordSize);
}

// The record is returned even when the slot is out of range and nothing was stored.
juce::MemoryBlock Bank_Program::storeEditBuffer (int slot)
{
    const auto record = getEditBuffer();
    writeSlot (slot, record.begin(), recordSize);
    return toBlock (record);
}

void Bank_Program::setEditBuffer (juce::Array<juce::uint8>&& bytes)
{
    editBuffer = std::move (bytes);
    // Cuts or zero-pads the bytes to one record, so the buffer has its full size from here on.
    editBuffer.resize (recordSize);
    publishEditBuffer();
}

void Bank_Program::setEditBufferRecord (const juce::uint8* record) noexcept
{
    // Changes nothing when the buffer is already full, so only the first fill can allocate. The
    // record must hold at least 1024 bytes.
    editBuffer.resize (recordSize);
    std::memcpy (editBuffer.getRawDataPointer(), record, (size_t) recordSize);
    publishEditBuffer();
}

void Bank_Program::setEditBufferByte (int index, juce::uint8 value) noexcept
{
    // Tested against the actual size, so an edit before the buffer is first filled is dropped.
    if (! juce::isPositiveAndBelow (index, editBuffer.size()))
        return;
    editBuffer.setUnchecked (index, value);
    // Publishes just this byte, which spares copying the whole record for a single edit.
    publishedEditBuffer.set (index, value);
}

// A slot outside the source's data reads as zeros, as getProgram's empty record does.
void Bank_Program::setEditBufferFromSlot (const Bank_Program& source, int slot) noexcept
{
    editBuffer.resize (recordSize);
    auto* target = editBuffer.getRawDataPointer();
    // With 1500 bytes in the source, slot 1 gives 476 bytes to copy and 548 to clear. The source
    // may be this same bank, since slots and edit buffer are separate arrays.
    const int available = isSlot (slot) ? juce::jlimit (0, recordSize, source.bankData.size() - slot * recordSize) : 0;
    if (available > 0)
        std::memcpy (target, source.bankData.begin() + slot * recordSize, (size_t) available);
    std::memset (target + available, 0, (size_t) (recordSize - available));
    publishEditBuffer();
}

juce::Array<juce::uint8> Bank_Program::getEditBuffer() const
{
    // The copy is resized because the buffer is empty until it is first filled; callers get 1024
    // bytes either way.
    auto record = editBuffer;
    record.resize (recordSize);
    return record;
}

juce::MemoryBlock Bank_Program::getEditBufferBlock() const
{
    return toBlock (getEditBuffer());
}

juce::String Bank_Program::getEditBufferName() const
{
    // Trailing blanks are kept here; getProgramName trims them.
    return nameAt (editBuffer, nameOffset);
}

juce::String Bank_Program::getProgramName (int slot) const
{
    if (! isSlot (slot))
        return {};
    return withoutTrailingWhitespace (nameAt (bankData, slot * recordSize + nameOffset));
}

void Bank_Program::setProgramName (int slot, const juce::String& programName)
{
    if (! isSlot (slot))
        return;
    DSI_Program::writeName (programName, slotForWriting (slot) + nameOffset);
    publishSlot (slot);
}

int Bank_Program::getProgramCategory (int slot) const
{
    // A result of 0 can also mean that the slot is out of range or not filled yet.
    return isSlot (slot) ? slotByte (bankData, slot, categoryByte) : 0;
}

void Bank_Program::setProgramCategory (int slot, int category)
{
    if (! isSlot (slot))
        return;
    // Only the low eight bits are stored: 256 becomes 0.
    slotForWriting (slot)[categoryByte] = (juce::uint8) category;
    publishSlot (slot);
}

int Bank_Program::getEditBufferCategory() const
{
    return byteAt (editBuffer, categoryByte);
}

juce::String Bank_Program::getSeqLengthTag (int slot) const
{
    if (! isSlot (slot) || slotByte (bankData, slot, seqOnByte) != 1)
        return {};
    return seqLengthTag (slotByte (bankData, slot, seqLengthByte));
}

juce::String Bank_Program::getEditBufferSeqLengthTag() const
{
    if (byteAt (editBuffer, seqOnByte) == 0)
        return {};
    return seqLengthTag (byteAt (editBuffer, seqLengthByte));
}

juce::String Bank_Program::getArpOnTag (int slot) const
{
    return isSlot (slot) ? arpOnTag (slotByte (bankData, slot, arpOnByte)) : juce::String();
}

juce::String Bank_Program::getEditBufferArpOnTag() const
{
    return arpOnTag (byteAt (editBuffer, arpOnByte));
}

juce::Array<juce::uint8> Bank_Program::getProgramAsSysex (int slot) const
{
    // The block has 1024 bytes for any slot number, so the fixed length below cannot read past it.
    const auto block = getProgramBlock (slot);
    return DSI_Program::toEditBufferDump ({ static_cast<const juce::uint8*> (block.getData()), recordSize });
}

void Bank_Program::loadFromSysexBank (juce::Array<juce::uint8>&& dumps)
{
    const auto input = std::move (dumps);
    // The division drops a trailing partial dump: 2400 bytes hold two dumps of 1178.
    const int count = juce::jmin (input.size() / programDumpSize, programsPerBank);
    if (count == 0)
        return;

    // Header, bank and program bytes of each dump are not examined: files are taken by position.
    slotForWriting (count - 1);
    // The data already reaches the end of the last slot to be filled, so each record is unpacked
    // in place. Dump 2 starts at byte 2356 and lands at byte 2048. Slots from count onwards keep
    // their programs.
    for (int i = 0; i < count; ++i)
        ProgramCodec::unpack (input.begin() + i * programDumpSize + programDumpDataOffset,
                            bankData.getRawDataPointer() + i * recordSize);
    publishBank();
}

void Bank_Program::initialise (bool fromFactory)
{
    const BankFolder folder;
    // The edit buffer gets the default program in both cases, even when the bank comes from the
    // factory library. The loop below also copies it into each slot, so it must be set first.
    editBuffer = folder.getInitProgram();
    publishEditBuffer();

    if (fromFactory)
        bankData = folder.getFactoryBank (0);
    else
    {
        bankData.clearQuick();
        // Reserves room for the whole bank, so the 99 appends do not reallocate.
        bankData.ensureStorageAllocated (bankBytes);
        for (int i = 0; i < programsPerBank; ++i)
            bankData.addArray (editBuffer);
    }
    publishBank();
}

void Bank_Program::loadFactoryBank (int factoryBank)
{
    // getFactoryBank returns an empty array for other numbers, which would wipe the bank.
    if (! juce::isPositiveAndBelow (factoryBank, factoryBankCount))
        return;
    bankData = BankFolder().getFactoryBank (factoryBank);
    publishBank();
}

void Bank_Program::loadFromBankLibrary (int bank, const juce::MemoryBlock& image)
{
    if (! juce::isPositiveAndBelow (bank, bankStoreBankCount)
        || image.getSize() < (size_t) (bankImageOffset (bank) + bankBytes))
        return;

    // Replaces the slots only; the edit buffer keeps its content.
    bankData = { static_cast<const juce::uint8*> (image.getData()) + bankImageOffset (bank), bankBytes };
    publishBank();
}
