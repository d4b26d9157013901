// Names the session derives from its own: its TEL and its test log beside the session file, the
// default test log in the user's data folder, and the absolute forms handed to the engine.
// Only the last path component is cut at its dot, so a dotted folder never loses its name, and a
// session name without an extension gets its TEL and log in the session's own folder.
#pragma once

#include <string>
#include <string_view>

namespace workbench {

// $XDG_DATA_HOME/velt2, else ~/.local/share/velt2 (no trailing separator).
std::string userDataFolder();

// The session's TEL and log: the session path with its extension replaced by ".TEL" / ".LOG".
std::string sessionTelPath(std::string_view sessionPath);
std::string sessionLogPath(std::string_view sessionPath);
// "VELTLOG.LOG" in the user's data folder: the log of a session that has no name yet.
std::string defaultLogPath();

// The log path a submission uses when the session has none: the session's own .LOG once it has
// a name, else the default log.
std::string logPathForSubmit(std::string_view sessionPath);

// The path made absolute against the current folder (separators kept as given; "" stays "").
std::string absolutePath(std::string_view path);

// The folder with one separator at its end ('/' added unless it ends in '/' or '\'); "" stays "".
std::string withTrailingSeparator(std::string_view folder);

// The file name with its extension (the part after the last separator).
std::string fileTitleOf(std::string_view path);

// The folder part of a path without its last separator ("" when the path has none).
std::string folderOf(std::string_view path);

}  // namespace workbench
