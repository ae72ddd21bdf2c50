#pragma once

#include <QString>

namespace toolkit {

// Makes the fonts of a folder (its .ttf and .otf files) known to this run of the
// program, beside those of the system; returns how many files were taken.
// Files that are not fonts are left out.
int addFontsFrom(const QString& folder);

// The fonts that come with the program, in "fonts" beside its executable (as the
// Windows installer puts them): a machine without Liberation Sans then lays the
// windows out exactly as they were drawn. Where the system provides the fonts
// (the Linux packages) the folder is absent and nothing happens.
void addBundledFonts();

}  // namespace toolkit
