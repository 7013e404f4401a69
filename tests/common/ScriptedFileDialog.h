#pragma once

#include "model/ui/FileDialogPresenter.h"
#include <gtest/gtest.h>

/** Stands in for the file choosers while it lives: keeps the open request until the test answers
    it, as a user would. */
class ScriptedFileDialog : public FileDialogPresenter
{
public:
    bool isOpen() const { return pending != nullptr; }

    void answer (const juce::File& file)
    {
        ASSERT_TRUE (isOpen()) << "no file dialog to answer";
        auto callback = std::move (pending);
        pending = nullptr;
        callback (file);
    }

    void cancel() { answer ({}); }

    Request request;
    int shown = 0;

protected:
    void present (const Request& r, ResultCallback onResult) override
    {
        request = r;
        pending = std::move (onResult);
        ++shown;
    }

private:
    ScopedOverride scope { *this };
    ResultCallback pending;
};
