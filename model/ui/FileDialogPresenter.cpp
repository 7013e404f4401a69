/*
 * Sends each file dialog request to the presenter in use: the one installed by an override, or
 * else a native one created on first use. The native presenter owns a chooser for each open dialog
 * and lets it go after the answer has been delivered.
 */
#include "model/ui/FileDialogPresenter.h"

namespace
{
// JUCE's native chooser; each open dialog keeps its chooser until it answers.
class NativeFileDialogPresenter final : public FileDialogPresenter
{
protected:
    void present (const Request& request, ResultCallback onResult) override
    {
        using Flags = juce::FileBrowserComponent;
        const auto flags = request.save ? Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting
                                        : Flags::openMode | Flags::canSelectFiles;

        auto chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.filter, true);
        auto* raw = chooser.get();
        // A chooser must outlive its dialog. Moving the owner leaves raw valid, even when the
        // vector grows.
        open.push_back (std::move (chooser));
        raw->launchAsync (flags, [this, raw, onResult = std::move (onResult)] (const juce::FileChooser& answered)
        {
            const auto chosen = answered.getResult();
            onResult (chosen);
            // Removing the chooser at once would destroy it while its own callback is still
            // running, so the removal is posted to the message loop.
            juce::MessageManager::callAsync ([this, raw] { removeChooser (raw); });
        });
    }

private:
    void removeChooser (juce::FileChooser* chooser)
    {
        open.erase (std::remove_if (open.begin(), open.end(), [chooser] (auto& c) { return c.get() == chooser; }), open.end());
    }

    std::vector<std::unique_ptr<juce::FileChooser>> open;
};

FileDialogPresenter* overridePresenter = nullptr;
}

void FileDialogPresenter::show (const Request& request, ResultCallback onResult)
{
    static NativeFileDialogPresenter native;
    auto& presenter = overridePresenter != nullptr ? *overridePresenter : static_cast<FileDialogPresenter&> (native);
    presenter.present (request, std::move (onResult));
}

// Overrides may nest, but must end in reverse order, because each one puts back the presenter it
// found.
FileDialogPresenter::ScopedOverride::ScopedOverride (FileDialogPresenter& presenter)
    : previous (overridePresenter)
{
    overridePresenter = &presenter;
}

FileDialogPresenter::ScopedOverride::~ScopedOverride() { overridePresenter = previous; }
