/*
 * Resolves the paths of the settings files, reads and replaces them, and keeps numbered copies of
 * files found unusable. Every write, of a file or of a copy, goes through replaceFileWithData and
 * from there through writeFileChecked. The folder override is the only shared state;
 * getSettingsFolder looks it up on each call, so a path obtained before an override began still
 * points to the old folder.
 */
#include "model/AppDataFiles.h"
#include "model/CheckedFileWrite.h"
#include <map>

namespace
{
// Guards folderOverride, whose path is a string that one thread must not copy while another
// assigns it.
juce::SpinLock folderOverrideLock;
juce::File folderOverride;
}

juce::File getSettingsFolder()
{
    {
        const juce::SpinLock::ScopedLockType sl (folderOverrideLock);
        // An override equal to File() counts as none. The braces end the lock before the system
        // folder is looked up.
        if (folderOverride != juce::File())
            return folderOverride;
    }
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("RuzaVottings");
}

juce::File getPluginSettingsFile() { return getSettingsFolder().getChildFile ("dod2plugst.dat"); }
juce::File getBankLibraryFile()    { return getSettingsFolder().getChildFile ("Dod2_data.dat"); }
juce::File getMidiPortsFile()      { return getSettingsFolder().getChildFile ("dod2plports.dat"); }

juce::MemoryBlock loadFileData (const juce::File& file)
{
    juce::MemoryBlock data;
    // A read that fails partway may have filled part of the block, so an empty one is returned in
    // its place.
    if (file == juce::File() || ! file.existsAsFile() || ! file.loadFileAsData (data))
        return {};
    return data;
}

FileContent readFileContent (const juce::File& file)
{
    FileContent content;
    if (file == juce::File() || ! file.exists())
        return content;
    // A folder passes exists() but not existsAsFile(), so it ends up unreadable, not missing. The
    // data means something only when the state is read.
    content.state = file.existsAsFile() && file.loadFileAsData (content.data) ? FileContent::State::read
                                                                                : FileContent::State::unreadable;
    return content;
}

namespace
{
// For "Dod2_data.dat" this gives "Dod2_data.unusable"; the extension is added again after the
// number.
juce::String unusableCopyStem (const juce::File& file) { return file.getFileNameWithoutExtension() + ".unusable"; }

juce::File unusableCopy (const juce::File& file, int number)
{
    // The first copy carries no number: 1 gives "Dod2_data.unusable.dat", 2 gives
    // "Dod2_data.unusable2.dat".
    return file.getSiblingFile (unusableCopyStem (file) + (number > 1 ? juce::String (number) : juce::String())
                                + file.getFileExtension());
}

// The file's copies by number, oldest first.
std::map<int, juce::File> unusableCopiesOf (const juce::File& file)
{
    // Integer keys sort by value, so copy 10 comes after copy 9, which sorting by name would not
    // give.
    std::map<int, juce::File> copies;
    const auto stem = unusableCopyStem (file);
    for (const auto& candidate : file.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                           stem + "*" + file.getFileExtension()))
    {
        // The wildcard also lets through names that only begin alike, so what follows the stem
        // decides: nothing means copy 1, digits above 1 give the number, and the rest is passed
        // over.
        const auto number = candidate.getFileNameWithoutExtension().substring (stem.length());
        if (number.isEmpty())
            copies[1] = candidate;
        else if (number.containsOnly ("0123456789") && number.getIntValue() > 1)
            copies[number.getIntValue()] = candidate;
    }
    return copies;
}

// The contents are read only when the sizes agree.
bool sameContent (const juce::File& a, const juce::File& b)
{
    // An empty block is compared by size: JUCE compares contents with memcmp, null for empty.
    return a.getSize() == b.getSize() && (a.getSize() == 0 || loadFileData (a) == loadFileData (b));
}

// File::copyFileTo writes through a buffered stream that can take a cut copy for a whole one.
bool copyWhole (const juce::File& from, const juce::File& to)
{
    // A source that cannot be read in full returns false before the target is touched.
    const auto content = readFileContent (from);
    return content.state == FileContent::State::read && replaceFileWithData (to, content.data);
}
}

juce::File keepUnusableCopy (const juce::File& file)
{
    // Listed before the new copy is made, so the trimming below can never delete that one.
    auto copies = unusableCopiesOf (file);
    for (const auto& [number, copy] : copies)
        if (sameContent (copy, file))
            return copy;
    const auto copy = keepNewUnusableCopy (file);
    if (copy == juce::File())
        return {};
    // Runs only once the new copy is on disk, so a failed copy costs no older one. With copies 1
    // to 10 present, the new one is 11, copy 1 is deleted, and 2 to 11 stay.
    for (auto oldest = copies.begin(); copies.size() >= (size_t) maxUnusableCopies; oldest = copies.erase (oldest))
        oldest->second.deleteFile();
    return copy;
}

juce::Array<juce::File> findUnusableCopies (const juce::File& file)
{
    juce::Array<juce::File> copies;
    for (const auto& [number, copy] : unusableCopiesOf (file))
        copies.add (copy);
    return copies;
}

juce::File keepNewUnusableCopy (const juce::File& file)
{
    const auto copies = unusableCopiesOf (file);
    // Counts on from the highest number and fills no gaps: after copies 3 and 5 comes 6. That
    // keeps the order of the numbers the order of creation.
    const auto copy = unusableCopy (file, copies.empty() ? 1 : copies.rbegin()->first + 1);
    return copyWhole (file, copy) ? copy : juce::File();
}

// JUCE's TemporaryFile names the file it writes first "NAME_temp" followed by a random
// hexadecimal number (and a count, when that name was taken), beside the file it replaces.
void removeWriteLeftovers (const juce::File& file)
{
    const auto stem = file.getFileNameWithoutExtension(), extension = file.getFileExtension();
    for (const auto& candidate : file.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                           stem + "*_temp*" + extension))
    {
        const auto name = candidate.getFileNameWithoutExtension();
        // Splits at the last "_temp", so a file whose own name contains that text is still
        // recognised.
        const auto target = name.upToLastOccurrenceOf ("_temp", false, false);
        // "Dod2_data.unusable2_temp1f.dat" has the target "Dod2_data.unusable2", whose rest "2" is
        // all digits. The first copy leaves an empty rest, which containsOnly accepts too.
        const bool ofTheFile = target == stem || (target.startsWith (unusableCopyStem (file))
                                                  && target.substring (unusableCopyStem (file).length()).containsOnly ("0123456789"));
        // The tail must look like a generated number: "Dod2_data_temperature.dat" leaves "erature"
        // and is kept.
        if (ofTheFile && name.fromLastOccurrenceOf ("_temp", false, false).containsOnly ("0123456789abcdef_()"))
            candidate.deleteFile();
    }
}

bool replaceFileWithData (const juce::File& file, const juce::MemoryBlock& data)
{
    // A folder in the file's place is refused before anything is written.
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    // The temporary file is removed when it goes out of scope without having taken the file's place.
    juce::TemporaryFile temporary (file);
    const auto& written = temporary.getFile();
    // The order matters: the swap comes last and is reached only when the checked write succeeded
    // and the closed file has the expected size. An empty block is valid and leaves an empty file.
    return writeFileChecked (written, data.getData(), data.getSize())
           && written.getSize() == (juce::int64) data.getSize()
           && temporary.overwriteTargetFileWithTemporary();
}

juce::MemoryBlock stringToByteBlock (const juce::String& text)
{
    // length() counts characters, not UTF-8 bytes, and the loop writes one byte per character, so
    // the block is filled exactly. U+0141 becomes 0x41.
    juce::MemoryBlock bytes ((size_t) text.length());
    auto* out = static_cast<juce::uint8*> (bytes.getData());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        *out++ = (juce::uint8) (p.getAndAdvance() & 0xff);
    return bytes;
}

ScopedSettingsFolderOverride::ScopedSettingsFolderOverride (const juce::File& folder)
{
    const juce::SpinLock::ScopedLockType sl (folderOverrideLock);
    // Remembering the earlier override lets overrides nest, provided they are destroyed in the
    // reverse order of their creation.
    previous = folderOverride;
    folderOverride = folder;
}

ScopedSettingsFolderOverride::~ScopedSettingsFolderOverride()
{
    const juce::SpinLock::ScopedLockType sl (folderOverrideLock);
    folderOverride = previous;
}
