#pragma once
// The settings the window's collaborators share, read from the settings
// file at start and written back at exit. One object per window, so every
// test starts from a fresh one.
#include <QString>

struct TerminalSettings
{
    QString programFolder;        // folder of BASIC program files
    quint16 monitoringPeriod = 0; // carried from the settings file to the settings file
    QString folderChooserRoot;    // where the folder chooser starts its tree
    int screenLines = 10'000;     // the screen's scroll-back
    int screenBytes = 32 << 20;   // and what its lines may hold in all
    bool screenTimes = false;     // each line's arrival time shown
    bool screenHex = false;       // received bytes shown in hex
};
