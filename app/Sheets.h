// The pages of the main window's page control, by index: the shell switches them, the views ask
// for them.
#pragma once

struct TSheets {
    enum TPage { pgLibrary = 0, pgSinglePage = 1, pgSpread = 2, pgHelp = 3, pgSettings = 4 };
};
