// The page sources Kivaro knows, in one list: the chooser's filter, the drop check and the source
// that imports a file all come from it.
#pragma once

#include <QString>

#include <memory>
#include <vector>

class TPageSource;

// Every format, in the order the chooser names them. A new format is one new file and one line in
// PageSources.cpp.
const std::vector<std::unique_ptr<TPageSource>>& pageSources();

// The source that recognises the file by its name; null when none does.
const TPageSource* recognisingSource(const QString& fileName);

// The source that imports the file: the one that recognises it, or else the first of the list,
// the PDF source, which lets Ghostscript decide whether the file gives pages.
const TPageSource& sourceFor(const QString& fileName);

// A file the import takes by its name (a drop onto the main window).
bool isImportableFileName(const QString& fileName);

// The chooser's name filter: "PDF, ZIP, CBZ (*.PDF *.ZIP *.CBZ)".
QString importFileFilter();
