#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** Shows the operating system's file dialogs, asynchronously: the answer is the chosen file, or
    juce::File() when the dialog was cancelled.

    By default the dialog is JUCE's native file chooser. A test installs a presenter of its own
    with ScopedOverride to read the request and answer it. Message thread only.
*/
class FileDialogPresenter
{
public:
    struct Request
    {
        bool save;
        juce::String title;
        juce::String filter;       // patterns, each followed by ";"
        juce::File initialFile;    // where a save dialog starts
    };

    using ResultCallback = std::function<void (const juce::File& chosen)>;

    virtual ~FileDialogPresenter() = default;

    /** Shows the dialog through the presenter in use; onResult is called once. */
    static void show (const Request& request, ResultCallback onResult);

    class ScopedOverride
    {
    public:
        explicit ScopedOverride (FileDialogPresenter& presenter);
        ~ScopedOverride();

    private:
        FileDialogPresenter* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
    };

protected:
    virtual void present (const Request& request, ResultCallback onResult) = 0;
};
