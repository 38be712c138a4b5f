#pragma once

// The record of the latest live analysis, copied by value. Before the first
// analysed block it holds silence: levels at the -60 dB floor, no tempo, no key,
// no MIDI.
struct AnalysisSnapshot
{
    float rmsDb = -60.0f;
    float peakDb = -60.0f;
    float centroidHz = 0.0f;
    float stereoWidth = 0.0f;
    float correlation = 1.0f;
    float lowDb = -60.0f;
    float midDb = -60.0f;
    float highDb = -60.0f;
    float crestFactorDb = 0.0f;
    float tempoBpm = 0.0f;
    int keyRoot = -1;
    bool keyIsMinor = false;
    float tempoConfidence = 0.0f;
    float keyConfidence = 0.0f;
    float notesPerSec = 0.0f;
    float avgVelocity = 0.0f;
    float velocityRange = 0.0f;
    int lowestNote = -1;
    int highestNote = -1;
    int noteCount = 0;
    bool hasMidi = false;
};
