#pragma once
// The default card background "Starter.png", a file beside the program. It
// is read once and then shared; a failed read is not kept, so a file added
// later is picked up by the next use.
#include <QImage>
#include <QString>

QImage Starter();

// Tests only: look for "Starter.png" in folder instead of the program's
// folder (empty restores it); a new folder forgets the picture held.
void SetStarterFolderForTests(const QString& folder);
