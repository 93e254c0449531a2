#pragma once

#include <functional>
#include <string>

// Where an export is saved: the window program asks with its save dialog
// unless another chooser is installed (tests install one that answers at
// once). `parent` is the dialog's parent window as the window toolkit knows
// it; the paths and the title are UTF-8; an empty answer cancels. Kept here,
// free of the toolkit, so that it is saved and restored with the other
// process-wide settings.
using SaveFileChooser =
    std::function<std::string(void* parent, const std::string& suggestedPath, const std::string& title)>;

// An empty chooser restores the save dialog. Returns the chooser before.
SaveFileChooser SetSaveFileChooser(SaveFileChooser chooser);
SaveFileChooser CurrentSaveFileChooser();
