// Folders of the system: known folders and the user's temporary folder.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include "core/StringW.h"

// The path of a known folder (FOLDERID_...); empty when the system cannot give it.
StringW GetKnownFolderPath(const KNOWNFOLDERID& folderId);

// The user's temporary folder, ending with a backslash; empty when it cannot be read or does not
// fit MAX_PATH.
StringW GetTempFolderPath();
