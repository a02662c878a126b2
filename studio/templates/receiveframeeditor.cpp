/*
 * Keeps one replaceable editor function for the whole process and forwards calls to it, so that
 * callers need not know the editor's own code.
 */
#include "studio/templates/receiveframeeditor.h"

namespace vtl {

namespace {

// Being local to the function, it is created on first use, so it can be used even during static
// initialisation.
ReceiveFrameFormatEditor &installedEditor()
{
    static ReceiveFrameFormatEditor editor;
    return editor;
}

} // namespace

ReceiveFrameFormatEditor setReceiveFrameFormatEditor(ReceiveFrameFormatEditor editor)
{
    // The old editor is moved out before the new one is assigned, as the assignment would
    // overwrite it.
    ReceiveFrameFormatEditor previous = std::move(installedEditor());
    installedEditor() = std::move(editor);
    return previous;
}

std::optional<ReceiveFrameEdit> openReceiveFrameFormatEditor(const LinkParser::Format &format, const QString &note,
                                                             const std::optional<ReceiveValueSettings> &settings,
                                                             QWidget *parent, const FrameEditorOptions &options)
{
    // A copy: the editor may install another one while it runs.
    const ReceiveFrameFormatEditor editor = installedEditor();
    if (!editor)
        return std::nullopt;
    return editor(format, note, settings, parent, options);
}

} // namespace vtl
