#include "model/AppDataFiles.h"

namespace
{
juce::SpinLock folderOverrideLock;
juce::File folderOverride;
}

juce::File getSettingsFolder()
{
    {
        const juce::SpinLock::ScopedLockType sl (folderOverrideLock);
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
    if (file == juce::File() || ! file.existsAsFile() || ! file.loadFileAsData (data))
        return {};
    return data;
}

FileContent readFileContent (const juce::File& file)
{
    FileContent content;
    if (file == juce::File() || ! file.exists())
        return content;
    content.state = file.existsAsFile() && file.loadFileAsData (content.data) ? FileContent::State::read
                                                                                : FileContent::State::unreadable;
    return content;
}

juce::File keepUnusableCopy (const juce::File& file)
{
    const auto copy = file.withFileExtension ("unusable" + file.getFileExtension()).getNonexistentSibling (false);
    return file.copyFileTo (copy) ? copy : juce::File();
}

bool replaceFileWithData (const juce::File& file, const juce::MemoryBlock& data)
{
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (data.getData(), data.getSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

juce::MemoryBlock stringToByteBlock (const juce::String& text)
{
    juce::MemoryBlock bytes ((size_t) text.length());
    auto* out = static_cast<juce::uint8*> (bytes.getData());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        *out++ = (juce::uint8) (p.getAndAdvance() & 0xff);
    return bytes;
}

ScopedSettingsFolderOverride::ScopedSettingsFolderOverride (const juce::File& folder)
{
    const juce::SpinLock::ScopedLockType sl (folderOverrideLock);
    previous = folderOverride;
    folderOverride = folder;
}

ScopedSettingsFolderOverride::~ScopedSettingsFolderOverride()
{
    const juce::SpinLock::ScopedLockType sl (folderOverrideLock);
    folderOverride = previous;
}
