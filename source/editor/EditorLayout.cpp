#include "editor/EditorLayout.h"

EditorLayout EditorLayout::forSize (int w, int h, bool withFileChip)
{
    // Four equal buttons in the action row, 12 pixels from the edges and 8 apart.
    const auto b = (w - 48) / 4;

    EditorLayout l;
    l.title = { 12, 8, 120, 28 };
    l.status = { w - 212, 8, 200, 28 };
    l.styleSelector = { 12, 40, w - 24, 26 };
    l.importButton = { 12, 72, b, 26 };
    l.generateMidiButton = { b + 20, 72, b, 26 };
    l.analyzeButton = { 2 * b + 28, 72, b, 26 };
    l.settingsButton = { 3 * b + 36, 72, b, 26 };
    l.instrumentLabel = { 12, 104, 70, 26 };
    l.instrumentSelector = { 84, 104, 180, 26 };
    l.recommendButton = { 272, 104, w - 284, 26 };
    l.chatList = { 12, 140, w - 24, h - 239 };
    l.inputEditor = { 12, h - 94, w - 87, 54 };
    l.sendButton = { w - 67, h - 94, 55, 54 };
    l.clearButton = { 12, h - 35, 55, 22 };
    l.dropHint = { 0, h - 25, w, 20 };
    l.queuedNote = { 75, h - 35, w - 150, 22 };
    l.undoClearNote = { 24, 148, w - 140, 26 };
    l.undoClearButton = { w - 108, 148, 84, 26 };

    // The chat gives up the chip's room; everything below it stays where it was.
    if (withFileChip)
    {
        l.chatList.setHeight (l.chatList.getHeight() - fileChipHeight - fileChipGap);
        l.fileChip = { 12, l.chatList.getBottom() + fileChipGap, w - 24, fileChipHeight };
    }
    return l;
}
