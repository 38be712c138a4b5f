#include "editor/EditorHandle.h"

#include "editor/PluginEditor.h"

EditorHandle::EditorHandle (QuorvaneEditor& e) : editor (&e)
{}

void EditorHandle::post (std::function<void (QuorvaneEditor&)> fn) const
{
    juce::MessageManager::callAsync (
        [target = editor, fn = std::move (fn)]
        {
            if (auto* e = target.get())
                fn (*e);
        });
}

QuorvaneEditor* EditorHandle::get() const noexcept
{
    return editor.get();
}
